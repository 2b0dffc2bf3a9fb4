// What the benchmarks draw: whole redraws of the game screen and single drawing operations on a
// 480 x 272 16-bit panel whose two pages live in ordinary memory, each in the forms compared:
// ours, the per-pixel reference, pixman drawing the same frame, and memset of one page.
#pragma once

#include <string>
#include <vector>

enum class Form { Ours, Reference, Pixman, Memset };

// What a scene is measured against: drawing in every form, memset only, or only our handling of
// input, which has no other form.
enum class Compared { AllForms, MemsetOnly, OursOnly };

struct Scene {
  const char* name;
  const char* what;
  void (*setUp)();       // board and state the frames need
  void (*drawOurs)();    // one frame with our drawing; Reference runs the same with the per-pixel forms
  void (*drawPixman)();  // the same work done with pixman; null where it has none
  Compared compared;
};

const std::vector<Scene>& benchScenes();
const Scene* findScene(const std::string& name);
const char* formName(Form form);
std::vector<Form> formsOf(const Scene& scene);  // the forms measured for the scene in this build
bool parseForm(const std::string& name, Form& form);
bool pixmanAvailable();

// Decodes the shipped pictures from assetsDir and lays the panel out; false with a message on
// stderr when a picture cannot be read.
bool setUpBench(const std::string& assetsDir);
// Prepares the scene and draws one frame in the given form, so that the page is warm.
void startScene(const Scene& scene, Form form);
void drawFrame(const Scene& scene, Form form);
