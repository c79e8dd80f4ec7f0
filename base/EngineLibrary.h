#pragma once

#include <QString>

class Engine;
struct EngineEntry;

// Finds and loads the playback engine. The tools and the tests have it linked in, and it registers
// itself before `main`; the installed program has it in a library of its own beside it, loaded on
// a thread of its own once the window has been painted, so that the libraries it decodes with
// cost the start nothing, or, when playback is asked for before that, when first needed.
class EngineLibrary {
public:
    // Where the engine's library is looked for: the folder the build and the installation put it
    // in, relative to the program's own file (never a search path).
    static QString Path();
    // The engine's code announces itself: at start when linked in, as the library loads otherwise.
    static void Register(const EngineEntry* entry);
    // GUI thread: begins loading the library in the background, unless the engine is linked in or
    // a load has already begun. Returns at once.
    static void Preload();
    // GUI thread: whether the engine can be made without waiting.
    static bool Ready();
    // GUI thread: a new engine, owned by the caller; waits for a load under way or loads now. Null
    // when the library cannot be loaded, and `error` (when given) says why.
    static Engine* Create(QString* error = nullptr);
    // The engine's entry points once registered, else null (any thread).
    static const EngineEntry* Entry();
};
