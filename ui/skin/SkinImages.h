// The skin's numbered images, read from the program's resources. Bitmaps
// come with the three standard greys mapped to the palette's 3-D colours, as
// the controls draw them; PNG strips come as stored, with their alpha. GUI
// thread (the palette is the application's).
#pragma once

#include <QImage>

// Bitmap resource by id; a null image when there is none.
QImage LoadSkinBitmap(int id);

// PNG resource by id; a null image when there is none or it does not decode.
QImage LoadSkinPng(int id);

// A strip's frame width; a frame count below 1 counts as one frame.
int StripFrameWidth(const QImage& strip, int frameCount);

// A copy of image in which the key colour is transparent; an invalid colour
// takes the image's pixel at (x, y).
QImage KeyColourToAlpha(const QImage& image, const QColor& keyColour, int x = 0, int y = 0);
