#pragma once
// Screen-reader support for the layer's widgets; private to the platform layer.

// Lets Qt describe panels from their controls, and forms as windows; the application
// calls it once.
void InstallAccessibility();
