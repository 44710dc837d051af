// A GL program for the frame counter's test (swap_counter_test): opens a small
// GLFW window, which GLFW itself clears and swaps once, then swaps once for each
// argument, drawing a triangle first for "draw" and only clearing for "blank".
#include <GLFW/glfw3.h>

#include <cstring>

// Opens the window, swaps as the arguments say, and ends; 1 when no window opened.
int main(int argc, char **argv)
{
    if (glfwInit() == GLFW_FALSE)
        return 1;
    GLFWwindow *window = glfwCreateWindow(64, 64, "swap probe", nullptr, nullptr);
    if (window == nullptr) {
        glfwTerminate();
        return 1;
    }
    glfwMakeContextCurrent(window);
    for (int i = 1; i < argc; ++i) {
        glClear(GL_COLOR_BUFFER_BIT);
        if (std::strcmp(argv[i], "draw") == 0) {
            glBegin(GL_TRIANGLES);
            glVertex2f(-0.5F, -0.5F);
            glVertex2f(0.5F, -0.5F);
            glVertex2f(0.0F, 0.5F);
            glEnd();
        }
        glfwSwapBuffers(window);
    }
    glfwTerminate();
    return 0;
}
