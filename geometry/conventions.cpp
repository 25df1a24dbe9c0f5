/*
 * Lets a count of 500 through silently; 501 shows a message naming the routine and tells the
 * caller to stop.
 */
#include "geometry/conventions.h"

#include <string>

#include "model/message.h"

namespace geom {

bool refuse_oversize(const char* routine, std::size_t count)
{
    if (count <= MAX_VERTICES)
        return false;
    std::string text = "ERROR(";
    text += routine;
    text += "): More than 500 vertices.";
    show_message(text.c_str());
    return true;
}

}  // namespace geom
