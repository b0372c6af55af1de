/*
 * Maps a status number to token colours for a background, a dot and a foreground. Each call
 * returns a copy of the token's value at that moment, so a colour the caller keeps does not follow
 * a later change of the tokens.
 */
#include "cadrelui/theme/tone.h"

#include "cadrelui/theme/tokens.h"

namespace cadrel {

QColor toneBackground(Tone tone)
{
    switch (tone) {
    case Tones::Blue: return Tokens::blueSoft;
    case Tones::Amber: return Tokens::amberSoft;
    case Tones::Green: return Tokens::greenSoft;
    case Tones::Red: return Tokens::redSoft;
    // Neutral has no case of its own: 0, 7 and -1 all end here.
    default: return Tokens::neutralSoft;
    }
}

QColor toneDot(Tone tone)
{
    switch (tone) {
    case Tones::Blue: return Tokens::accent;
    case Tones::Amber: return Tokens::amber;
    case Tones::Green: return Tokens::green;
    case Tones::Red: return Tokens::red;
    default: return Tokens::disabled;
    }
}

QColor toneForeground(Tone tone)
{
    switch (tone) {
    case Tones::Blue: return Tokens::blueText;
    case Tones::Amber: return Tokens::amberText;
    case Tones::Green: return Tokens::greenText;
    case Tones::Red: return Tokens::redText;
    default: return Tokens::muted;
    }
}

} // namespace cadrel
