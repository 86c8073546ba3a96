/* The floor for an SDL program: one borderless 500 x 275 window with the
 * hints, title, icon and text input that kelvora-lite's SDL host uses,
 * filled with the dialog grey through SDL's window surface, waiting for
 * events until it is closed or signalled. */
#include <SDL2/SDL.h>

#include <stdlib.h>

static void present(SDL_Window* window) {
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (surface == NULL) return;
    SDL_FillRect(surface, NULL, SDL_MapRGB(surface->format, 0xC0, 0xC0, 0xC0));
    SDL_UpdateWindowSurface(window);
}

static void set_icon(SDL_Window* window) {
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormat(0, 32, 32, 32, SDL_PIXELFORMAT_ARGB8888);
    if (icon == NULL) return;
    SDL_FillRect(icon, NULL, 0xFF008080u);
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}

int main(void) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_Rect screen = {0, 0, 640, 480};
    SDL_GetDisplayBounds(0, &screen);
    SDL_Window* window = SDL_CreateWindow("SDL window", screen.w / 2 - 250, screen.h / 2 - 148, 500, 275,
                                          SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN);
    if (window == NULL) return 1;
    set_icon(window);
    SDL_StartTextInput();
    SDL_ShowWindow(window);
    present(window);
    SDL_Event e;
    while (SDL_WaitEvent(&e)) {
        if (e.type == SDL_QUIT) break;
        if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE) break;
        if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_EXPOSED) present(window);
    }
    return 0;
}
