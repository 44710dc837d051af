// Functions of the window systems' libraries, found at run time: the same
// program runs on GLFW builds with and without each window system, and only
// the builds for one carry its functions.
#pragma once

// A function of a library that is loaded already, wherever it was loaded
// (GLFW 3.3 links libwayland-client, GLFW 3.4 opens it as a local library),
// null where it is not loaded.
void *loadedFunction(const char *library, const char *name);

// The same, as the function's own type. POSIX guarantees that an object
// pointer from dlsym converts to a function pointer.
template <typename Function> Function loaded(const char *library, const char *name)
{
    return reinterpret_cast<Function>(loadedFunction(library, name));
}
