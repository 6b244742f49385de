#include "engine/gnuplot_entry.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <new>
#include <string>
#include <vector>

#include "engine/gnuplot_errors.h"
#include "engine/inline_plot.h"
#include "engine/korvel.h"
#include "engine/plot_core.h"
#include "engine/plot_vectors.h"
#include "engine/text_routines.h"
#include "engine/user_texts.h"

struct korvel_gnuplot {
    std::shared_ptr<KORVEL::PlotCore> core;
    std::string text;     // what the last call left for korvel_gnuplot_text_of
    std::string unshown;  // messages a check took that messages() has not returned yet
};

namespace {

// Runs body; whatever it throws becomes the session's text and a status,
// since nothing may leave the library through a C entry point.
template <class Body>
int guarded(korvel_gnuplot* session, Body&& body) {
    if (session == nullptr) {
        return korvel_gnuplot_no_session;
    }
    try {
        session->text.clear();
        return body(*session);
    } catch (const std::string& error) {
        session->text = error;
    } catch (const char* error) {
        session->text = error != nullptr ? error : "#Err: unknown error";
    } catch (const std::bad_alloc&) {
        session->text = "#Err: out of memory";
    } catch (const std::exception& error) {
        session->text = std::string("#Err: ") + error.what();
    } catch (...) {
        session->text = "#Err: unknown error";
    }
    return korvel_gnuplot_failed;
}

// The caller's columns as the vectors a block is made of.
std::vector<std::vector<double>> columns_of(const double* values, size_t columns, size_t rows) {
    std::vector<std::vector<double>> out(columns);
    for (size_t c = 0; c < columns; ++c) {
        out[c].assign(values + c * rows, values + (c + 1) * rows);
    }
    return out;
}

std::vector<const std::vector<double>*> pointers_to(std::vector<std::vector<double>>& columns) {
    std::vector<const std::vector<double>*> pointers;
    for (auto& column : columns) {
        pointers.push_back(&column);
    }
    return pointers;
}

void write_file(KORVEL::PlotCore& core, const std::string& name, std::vector<std::vector<double>>& columns,
                size_t rows) {
    const std::string path = core.current_dir() + name;
    std::FILE* out = std::fopen(path.c_str(), "w+");
    if (out == nullptr) {
        throw std::string(KORVEL::file_open_error) + name;
    }
    const auto pointers = pointers_to(columns);
    KORVEL::write_rows(out, pointers.data(), pointers.size(), rows);
    // A full disk (or any failed write) must not pass for a written file.
    const bool failed = std::ferror(out) != 0;
    if (std::fclose(out) != 0 || failed) {
        throw std::string(KORVEL::file_write_error) + name;
    }
}

// A text answer for a defined variable ends in this mark, so that a value
// that reads "0000" is told from the answer for an undefined one.
constexpr char defined_mark = '|';

std::optional<std::string> marked_answer(KORVEL::PlotCore& core, const std::string& name, const char* format) {
    std::string answer = core.query_strings({name.c_str()}, format).front();
    if (answer.empty() || answer.back() != defined_mark) {
        return std::nullopt;
    }
    answer.pop_back();
    return answer;
}

}  // namespace

extern "C" {

int korvel_gnuplot_open(int keep, int width, int height, korvel_gnuplot** session) {
    if (session == nullptr) {
        return korvel_gnuplot_no_session;
    }
    *session = new (std::nothrow) korvel_gnuplot;
    return guarded(*session, [&](korvel_gnuplot& s) {
        s.core = std::make_shared<KORVEL::PlotCore>(keep != 0, width, height);
        return korvel_gnuplot_ok;
    });
}

void korvel_gnuplot_close(korvel_gnuplot* session) {
    // Closing waits for gnuplot within the close bound; what it throws has
    // nowhere to go.
    try {
        delete session;
    } catch (...) {
    }
}

int korvel_gnuplot_command(korvel_gnuplot* session, const char* text, size_t size) {
    return guarded(session, [&](korvel_gnuplot& s) {
        if (s.core) {
            s.core->command(std::string(text, size));
        }
        return korvel_gnuplot_ok;
    });
}

int korvel_gnuplot_block(korvel_gnuplot* session, const double* values, size_t columns, size_t rows) {
    return guarded(session, [&](korvel_gnuplot& s) {
        if (!s.core) {
            return korvel_gnuplot_ok;
        }
        std::vector<std::vector<double>> block = columns_of(values, columns, rows);
        const auto readable = pointers_to(block);
        std::vector<std::vector<double>*> movable;
        for (auto& column : block) {
            movable.push_back(&column);
        }
        s.core->send_block(KORVEL::BlockView{readable.data(), readable.size(), movable.data()}, std::nullopt);
        return korvel_gnuplot_ok;
    });
}

int korvel_gnuplot_file(korvel_gnuplot* session, const char* name, size_t name_size, const double* values,
                        size_t columns, size_t rows) {
    return guarded(session, [&](korvel_gnuplot& s) {
        if (s.core) {
            std::vector<std::vector<double>> block = columns_of(values, columns, rows);
            write_file(*s.core, std::string(name, name_size), block, rows);
        }
        return korvel_gnuplot_ok;
    });
}

int korvel_gnuplot_number(korvel_gnuplot* session, const char* name, size_t size, double* value, int* found) {
    *found = 0;
    return guarded(session, [&](korvel_gnuplot& s) {
        if (!s.core) {
            return korvel_gnuplot_ok;
        }
        // 17 significant digits carry every double exactly; a text value
        // is not formatted by "%g", so its answer is missing.
        const std::optional<std::string> answer = marked_answer(*s.core, std::string(name, size), ".17g|");
        if (answer) {
            *value = KORVEL::text_to_double(*answer);
            *found = 1;
        }
        return korvel_gnuplot_ok;
    });
}

int korvel_gnuplot_text(korvel_gnuplot* session, const char* name, size_t size, int* found) {
    *found = 0;
    return guarded(session, [&](korvel_gnuplot& s) {
        if (!s.core) {
            return korvel_gnuplot_ok;
        }
        const std::string variable(name, size);
        std::optional<std::string> answer = marked_answer(*s.core, variable, "s|");
        // gnuplot's sprintf takes no number for "%s": a number is asked again as one.
        if (!answer) {
            answer = marked_answer(*s.core, variable, ".17g|");
        }
        if (answer) {
            s.text = std::move(*answer);
            *found = 1;
        }
        return korvel_gnuplot_ok;
    });
}

int korvel_gnuplot_messages(korvel_gnuplot* session) {
    return guarded(session, [&](korvel_gnuplot& s) {
        s.text = std::move(s.unshown);
        s.unshown.clear();
        if (s.core) {
            s.text += s.core->messages();
        }
        return korvel_gnuplot_ok;
    });
}

int korvel_gnuplot_end_reason(korvel_gnuplot* session) {
    return guarded(session, [&](korvel_gnuplot& s) {
        if (s.core) {
            s.text = s.core->end_reason();
        }
        return korvel_gnuplot_ok;
    });
}

int korvel_gnuplot_folder(korvel_gnuplot* session) {
    return guarded(session, [&](korvel_gnuplot& s) {
        if (s.core) {
            s.text = s.core->current_dir();
        }
        return korvel_gnuplot_ok;
    });
}

int korvel_gnuplot_check(korvel_gnuplot* session) {
    return guarded(session, [&](korvel_gnuplot& s) {
        if (!s.core) {
            return korvel_gnuplot_ok;
        }
        // Taken here, so that each message is checked once; kept, so that
        // messages() still returns it.
        const std::string taken = s.core->messages();
        s.unshown += taken;
        const std::optional<std::string> error = KORVEL::first_gnuplot_error(taken);
        if (!error) {
            return korvel_gnuplot_ok;
        }
        s.text = *error;
        return korvel_gnuplot_gnuplot_error;
    });
}

const char* korvel_gnuplot_text_of(const korvel_gnuplot* session, size_t* size) {
    if (session == nullptr) {
        *size = 0;
        return "";
    }
    *size = session->text.size();
    return session->text.c_str();
}

}  // extern "C"
