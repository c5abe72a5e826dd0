/*
 * Answers which maps can be played by searching one small fixed table. The table is a
 * function-local static, so it is built on the first call, whichever static initialiser makes it,
 * and the row pointers handed out stay valid until program exit.
 */
#include "Korvandrel/VornMaps.h"

namespace VornMapUtil
{
	const TArray<FVornPlayableMap>& PlayableMaps()
	{
		static const TArray<FVornPlayableMap> Maps = {
			{FName("L_Sandbox"), "Treino (1 lane)", "Uma lane so e partida curta: bom para aprender e testar Comandantes."},
			{FName("L_Zuzez"), "Zuzez 5v5", "O mapa principal: 3 lanes, jungle, riacho e o Posto de Comando inimigo para destruir."},
			{FName("L_Ofensiva"), "Ofensiva", "Mapa grande com 5 pontos de captura: segure os pontos para zerar a Moral inimiga."},
			{FName("L_ZuzezInverno"), "Zuzez Inverno",
			 "O Zuzez no inverno: barro escuro, neve e pinheiros. Mesmo layout e mesmas regras do mapa principal."},
		};
		return Maps;
	}

	const FVornPlayableMap* FindPlayableMap(FName MapName)
	{
		// An unset name would match no row, so it leaves before the search.
		if (MapName.IsNone()) return nullptr;
		for (const FVornPlayableMap& Map : PlayableMaps())
		{
			if (Map.MapName == MapName) return &Map;
		}
		return nullptr;
	}

	FString GetMapLabel(FName MapName)
	{
		const FVornPlayableMap* Map = FindPlayableMap(MapName);
		// "L_Zuzez" gives "Zuzez 5v5".
		return Map ? Map->Label : FString("?");
	}
}

// Built with the other static registrations so the table exists before any menu asks for it.
static const bool GVornPlayableMapsBuilt = (VornMapUtil::PlayableMaps(), true);
