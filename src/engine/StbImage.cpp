// The image decoder's code, in a unit of its own so the build can optimise it in every configuration:
// every picture of the game goes through it.
#define STB_IMAGE_IMPLEMENTATION
#include "engine/StbImage.h"
