/*
 * Forwards the header properties request to a replaceable function and returns 0 when none is set.
 */
#include "output/output_seams.h"

namespace output_seams {
std::function<int(HDR_REC&)>& header_properties_answer()
{
    static std::function<int(HDR_REC&)> f;
    return f;
}
}  // namespace output_seams

int tbe_header_properties(HDR_REC& rec, int)
{
    auto& answer = output_seams::header_properties_answer();
    return answer ? answer(rec) : 0;
}
