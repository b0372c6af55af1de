#pragma once

// The widget kit in one include: factories, shadows, cards, toast and every painted widget.

#include "cadrelui/components/busybutton.h"
#include "cadrelui/components/card.h"
#include "cadrelui/components/channelcell.h"
#include "cadrelui/components/devicerow.h"
#include "cadrelui/components/dot.h"
#include "cadrelui/components/factories.h"
#include "cadrelui/components/listrow.h"
#include "cadrelui/components/loopanimation.h"
#include "cadrelui/components/meter.h"
#include "cadrelui/components/monogram.h"
#include "cadrelui/components/pill.h"
#include "cadrelui/components/segmented.h"
#include "cadrelui/components/shadow.h"
#include "cadrelui/components/shadowlayer.h"
#include "cadrelui/components/sliderrow.h"
#include "cadrelui/components/spinner.h"
#include "cadrelui/components/toast.h"
#include "cadrelui/components/toggle.h"
#include "cadrelui/components/txbutton.h"
#include "cadrelui/components/vmeter.h"
