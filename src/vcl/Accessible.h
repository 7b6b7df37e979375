#pragma once
// Screen-reader support for the layer's widgets; private to the platform layer.

// Lets Qt describe panels from their controls, forms as windows, and the items of the
// layer's menus; the application calls it once.
void InstallAccessibility();
