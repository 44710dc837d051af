// The desktop's render loop: the program's main loop, paced by the buffer swap.
#include "frame_loop.hpp"

#include <GLFW/glfw3.h>

void runFrames(GLFWwindow *window, Triangle triangle, WaylandConnection wayland)
{
    // Polls rather than waits, so the loop redraws at the pace of the buffer swap.
    while (glfwWindowShouldClose(window) == GLFW_FALSE) {
        drawFrame(triangle);
        glfwSwapBuffers(window);
        // The swap reads the connection too (Mesa waits there for the
        // compositor's frame callback), and may be what finds it broken.
        if (isDisplayLost(wayland))
            return;
        glfwPollEvents();
    }
}
