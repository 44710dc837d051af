// The desktop's render loop: the program's main loop, paced by the buffer swap.
#include "frame_loop.hpp"

#include "display_lost.hpp"

#include <GLFW/glfw3.h>

bool runFrames(GLFWwindow *window, Triangle triangle)
{
    const WaylandConnection wayland = waylandConnection();
    // Polls rather than waits, so the loop redraws at the pace of the buffer swap.
    while (glfwWindowShouldClose(window) == GLFW_FALSE) {
        drawFrame(triangle);
        glfwSwapBuffers(window);
        // The swap reads the connection too (Mesa waits there for the
        // compositor's frame callback), and may be what finds it broken.
        if (isDisplayLost(wayland))
            break;
        glfwPollEvents();
    }
    return reportIfDisplayLost(wayland);
}
