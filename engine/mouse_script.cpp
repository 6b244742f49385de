#include "engine/mouse_script.h"

#include <cstdio>
#include <mutex>

#include "engine/korvel.h"
#include "engine/user_texts.h"
#include "engine/whole_file.h"

namespace KORVEL {

namespace {

// Where the script goes and whether it is there. Plots start on any thread.
struct MouseScriptState {
    std::mutex lock;
    std::string placed;  // where the load put it; empty without a folder then
    std::string bound;   // the file written whole, once it is
};

MouseScriptState& mouse_script_state() {
    static MouseScriptState state;
    return state;
}

// Writes the script to path and binds it when whole; the caller holds the lock.
std::string write_and_bind(MouseScriptState& state, const std::string& path) {
    std::string failure = write_mouse_script(path);
    if (failure.empty()) {
        state.bound = path;
        return failure;
    }
    return mouse_script_unwritten_reason + path + ": " + failure;
}

}  // namespace

// gnuplot 5.4 has exists("NAME") where older releases had defined(NAME); the
// old-style one-line if/else still parses inside a loaded file.
const char* const mouse_script_lines[15] = {
    "if(exists(\"MOUSE_X\")) if(exists(\"mouse_x_b\")) mouse_x_a=mouse_x_b;else mouse_x_a=0;",
    "if(exists(\"MOUSE_X\")) mouse_x_b = MOUSE_X;",
    "if(exists(\"MOUSE_X\")) if(exists(\"mouse_y_b\")) mouse_y_a=mouse_y_b;else mouse_y_a=0;",
    "if(exists(\"MOUSE_X\")) mouse_y_b = MOUSE_Y",
    "if(exists(\"MOUSE_X\")) print \"(\",mouse_x_a,mouse_y_a,\")\"",
    "if(exists(\"MOUSE_X\")) print \"(\",mouse_x_b,mouse_y_b,\")\"",
    "if(exists(\"MOUSE_X\")) print \"(\",mouse_x_a,mouse_y_a,\")\"",
    "if(exists(\"MOUSE_X\")) print \"(\",mouse_x_b,mouse_y_b,\")\"",
    "if(exists(\"MOUSE_X\")==0)  print \"MOUSE_X not defined, please click on the graph\";",
    "if(exists(\"MOUSE_X2\")) if(exists(\"mouse_x2_b\")) mouse_x2_a=mouse_x2_b;else mouse_x2_a=0;",
    "if(exists(\"MOUSE_X2\")) mouse_x2_b = MOUSE_X2;",
    "if(exists(\"MOUSE_X2\")) if(exists(\"mouse_y2_b\")) mouse_y2_a=mouse_y2_b;else mouse_y2_a=0;",
    "if(exists(\"MOUSE_X2\")) mouse_y2_b = MOUSE_Y2",
    "if(exists(\"MOUSE_X2\")) print \"(\",mouse_x2_a,mouse_y2_a,\")\"",
    "if(exists(\"MOUSE_X2\")) print \"(\",mouse_x2_b,mouse_y2_b,\")\"",
};

std::string write_mouse_script(const std::string& path) {
    return write_whole_file(path, [](std::FILE* file) {
        for (const char* line : mouse_script_lines) {
            std::fputs(line, file);
            std::fputc('\n', file);
        }
    });
}

void place_mouse_script(const std::string& path) {
    MouseScriptState& state = mouse_script_state();
    const std::lock_guard<std::mutex> held(state.lock);
    state.placed = path;
    state.bound.clear();
    write_and_bind(state, path);
}

std::string ready_mouse_script() {
    MouseScriptState& state = mouse_script_state();
    const std::lock_guard<std::mutex> held(state.lock);
    if (!state.bound.empty()) {
        return std::string();
    }
    if (!state.placed.empty()) {
        return write_and_bind(state, state.placed);
    }
    // No folder at load: the one named since, if any; never the host's own
    // folder, where another user may have planted a script of that name.
    if (get_path_temp().empty()) {
        return std::string();
    }
    return write_and_bind(state, get_path_temp() + mouse_script_file_name);
}

std::string bound_mouse_script_path() {
    MouseScriptState& state = mouse_script_state();
    const std::lock_guard<std::mutex> held(state.lock);
    return state.bound;
}

}  // namespace KORVEL
