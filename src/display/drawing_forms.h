// For the differential tests and the benchmarks, never for the program: switches the drawing
// between its fast forms, which the program always takes, and the per-pixel forms that fix every
// byte of a frame and that the fast ones are checked against.
#pragma once

// The primitives of display/draw.h: false, the fast forms; true, every pixel through putPixel.
void useReferenceDrawing(bool on);
// The picture walk of display/picture_walk.h: false, the source tables; true, the per-pixel walk.
void useReferencePictureWalk(bool on);

inline void useReferenceForms(bool on) {
  useReferenceDrawing(on);
  useReferencePictureWalk(on);
}
