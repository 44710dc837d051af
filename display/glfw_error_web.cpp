// Why no window opened in the browser. Emscripten's GLFW keeps no error of its
// own (it has no glfwGetError, and never calls an error callback); its window
// creation fails only when the canvas gets no WebGL context, so that is the
// reason.
#include "glfw_error.hpp"

GlfwError lastGlfwError() { return {1, "no WebGL context could be created for the canvas"}; }
