// Looks functions up in the libraries that are loaded, through the dynamic loader.
#include "loaded_function.hpp"

#include <dlfcn.h>

void *loadedFunction(const char *library, const char *name)
{
    if (void *function = dlsym(RTLD_DEFAULT, name))
        return function;
    void *handle = dlopen(library, RTLD_LAZY | RTLD_NOLOAD);
    if (handle == nullptr)
        return nullptr;
    void *function = dlsym(handle, name);
    (void)dlclose(handle);
    return function;
}
