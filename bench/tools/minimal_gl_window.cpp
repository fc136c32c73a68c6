// The smallest SDL2 + OpenGL window, the yardstick of the program's start:
// it starts SDL's video, opens a 1200 x 82 window with an OpenGL 3.3 core
// context as the program's main window does, clears it to one colour
// (0x3366CC), shows it, and then waits until it is asked to quit (SIGTERM,
// SIGINT or the window's close), drawing again when the window is exposed.

#include <SDL.h>
#include <epoxy/gl.h>

#include <cstdio>

namespace {

void draw(SDL_Window* window) {
  glClearColor(0x33 / 255.0f, 0x66 / 255.0f, 0xCC / 255.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  SDL_GL_SwapWindow(window);
}

}  // namespace

int main() {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "Could not start SDL's video: %s.\n", SDL_GetError());
    return 1;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_Window* window = SDL_CreateWindow("minimal", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1200, 82,
                                        SDL_WINDOW_OPENGL | SDL_WINDOW_BORDERLESS);
  if (!window) {
    std::fprintf(stderr, "Could not open the window: %s.\n", SDL_GetError());
    SDL_Quit();
    return 1;
  }
  SDL_GLContext context = SDL_GL_CreateContext(window);
  if (!context) {
    std::fprintf(stderr, "Could not make the window's OpenGL context: %s.\n", SDL_GetError());
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 1;
  }
  draw(window);
  SDL_Event event;
  while (SDL_WaitEvent(&event)) {
    if (event.type == SDL_QUIT) break;
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED) draw(window);
  }
  SDL_GL_DeleteContext(context);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
