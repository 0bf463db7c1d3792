#pragma once
// The image decoder's declarations (PNG from memory only); StbImage.cpp holds its code. Its JPEG
// decoder is left out: it reads out of bounds on crafted files, and the game ships PNG data only.
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_FAILURE_USERMSG
#include <stb_image.h>
