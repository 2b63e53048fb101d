/*
 * Bundles what one draw needs; copies share the vertex and index data, which it never frees.
 */
#ifndef VESK_RENDER_OPERATION_H
#define VESK_RENDER_OPERATION_H

#include "VeskPrerequisites.h"

namespace Vesk {

class IndexData;
class VertexData;

/// One draw: vertices, optional indexes, and how to assemble them.
class RenderOperation
{
public:
    enum OperationType : int
    {
        OT_POINT_LIST = 1,
        OT_LINE_LIST = 2,
        OT_LINE_STRIP = 3,
        // Six vertices make two triangles as a list, but four as a strip or fan.
        OT_TRIANGLE_LIST = 4,
        OT_TRIANGLE_STRIP = 5,
        OT_TRIANGLE_FAN = 6
    };

    VertexData* vertexData;
    OperationType operationType;
    bool useIndexes;
    IndexData* indexData;

    RenderOperation() : vertexData(0), operationType(OT_TRIANGLE_LIST), useIndexes(true), indexData(0) {}
};

}

#endif
