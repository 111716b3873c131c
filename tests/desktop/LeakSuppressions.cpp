#include "support/GraphicsLeakSuppressions.inc"
