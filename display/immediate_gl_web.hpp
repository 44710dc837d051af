// The browser's stand-in for fixed-function, immediate-mode GL: WebGL has no
// glBegin, glColor3f, glVertex3f or glEnd, so the browser build defines them
// itself over WebGL 1, with one shader program and one buffer.
#pragma once

// Makes the layer's program and buffer in the current context and puts them in
// use. Called once before the first frame, and again after a lost context is
// restored, which takes every object made before with it.
void startImmediateGl();
