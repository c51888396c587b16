/*
 * Produces random identifiers as text through libuuid.
 */
#include "foundation/Uuid.h"

#include <uuid/uuid.h>

namespace fnd {

std::string makeUuid()
{
    uuid_t id;
    uuid_generate_random(id);
    // Room for 36 characters and the terminating NUL.
    char text[37];
    uuid_unparse_lower(id, text);
    return text;
}

} // namespace fnd
