/*
 * Holds the one EditorServices set for the whole process, made on first use.
 */
#include "ZorvApp/editor/EditorServices.h"

namespace zorv {

EditorServices& EditorServices::shared()
{
    static EditorServices services;
    return services;
}

} // namespace zorv
