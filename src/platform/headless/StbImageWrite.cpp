// The PNG writer's code, in a unit of its own so the build can optimise it in every configuration:
// every screenshot goes through it. Needs libstb-dev's stb_image_write.h; the headless backend
// writes PNG only.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
