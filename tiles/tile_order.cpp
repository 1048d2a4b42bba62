/*
 * Equal names and locations fall to the id, so distinct ids never tie.
 */
#include "tiles/tile_order.h"

bool TileOrderLess(const TileOrderKey& a, const TileOrderKey& b)
{
    if (int c = a.name.compare(b.name))
        return c < 0;
    if (int c = a.location.compare(b.location))
        return c < 0;
    return a.id < b.id;
}
