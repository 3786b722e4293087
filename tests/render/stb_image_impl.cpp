// The PNG reader the screenshot test checks its output with.
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
