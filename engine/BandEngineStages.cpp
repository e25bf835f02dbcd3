// Stages of the chunk that follow the band chain and are not built yet. Each keeps an empty
// body here until its own file takes it over, so the chunk already calls it in the right place.

#include "engine/BandEngine.h"

void BandEngine::processOutputStage (const ChunkContext&, const EngineParams&) noexcept
{
}
