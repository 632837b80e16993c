#pragma once

namespace engine {

class Scene;

// Finds trigger areas that began to touch this frame and calls ContactBegan on the
// components of both objects: once per beginning, pairs in scene order (the earlier
// area's object hears first). Areas on hidden or destroyed objects, and disabled
// areas, touch nothing; one that comes back begins its contacts anew.
void StepContacts(Scene& scene);

}  // namespace engine
