#pragma once

class QWidget;

namespace cadrel {

// For a widget that repaints often and sits on a card's surface: it fills what it repaints
// with the surface colour first, so Qt takes it as opaque and a repaint of it stops there,
// instead of going down through the card, the page and the backdrop under it. It looks the
// same.
void setSurfaceFill(QWidget *widget);

} // namespace cadrel
