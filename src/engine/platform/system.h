#pragma once
// What differs between the systems the engine runs on and lies outside SDL: one file per
// system (system_native.cpp, system_web.cpp), chosen by CMake.

namespace engine::system {

// False where the calling thread must never wait (a browser page).
bool CanBlock();

// Makes what was just written under the per-user folder survive the process: a browser page
// keeps that folder in IndexedDB and copies it there now; elsewhere the file system does it.
void PersistUserData();

// True where a hidden window means the application went to the background (a browser tab
// that is not shown); on a desktop a window is sent away by minimising it.
bool HiddenIsBackground();

// Where the page, not a window event, tells whether the game is in the background (hidden,
// left, or a phone held upright): 1 or 0; -1 where window events tell it.
int PageInBackground();

// The size in pixels the page wants the window's drawing surface to have (its canvas at the
// screen's pixel ratio): true and the size when it wants one, false where the window keeps
// the size it was given.
bool PageCanvasSize(int& width, int& height);

}  // namespace engine::system
