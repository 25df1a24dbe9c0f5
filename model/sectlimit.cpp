/*
 * Tells the user why no further section fits, testing the record count first and then the last
 * record's shape file name.
 */
#include "model/sectlimit.h"

#include <strings.h>

#include "model/message.h"
#include "model/sections.h"

int section_limit_reached()
{
    const auto& list = sec_list();
    if (list.size() >= 1000) {
        show_stringmsg(603, "Sections");
        return 1;
    }
    if (!list.empty() && strcasecmp(list.back()->rec.shape_name, "SECT999") == 0) {
        show_message("WARNING: No more sections can be added!");
        return 1;
    }
    return 0;
}
