// The object and group-template files are XML text written and read
// through the program's XML line layer. Until that layer is part of the
// build these stand in: nothing is written or read, and the lists and
// records are left as they are.
#include "objects/grouptemplate.h"
#include "objects/objfile.h"

int objects_grouptemplate_save(const char*, const GROUPTEMPLATE_REC&) { return 0; }

int objects_grouptemplate_load(const char*, GROUPTEMPLATE_REC& rec)
{
    rec = grouptemplate_defaults();
    return 1;
}

int objects_save(int, int) { return 0; }
int objects_load(int, const char*) { return 1; }

int readin_previewobjects(const char*, double&, double&, double&, double&) { return 0; }
