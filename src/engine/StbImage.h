#pragma once
// The PNG decoder's declarations (from memory only); StbImage.cpp holds its code. stb's JPEG decoder
// is left out: it reads out of bounds on crafted files (JpegImage.cpp reads JPEG with libjpeg-turbo).
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_FAILURE_USERMSG
#include <stb_image.h>
