#pragma once
// The image decoder's declarations (PNG and JPEG from memory only); StbImage.cpp holds its code.
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_FAILURE_USERMSG
#include <stb_image.h>
