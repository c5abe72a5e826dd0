/*
 * Turns the shared enums into what players see (texts, colours, tags) and converts loose input
 * into team values. Apart from constant tables the functions keep no state, so they can be called
 * in any order. Unexpected values do not fail: each function has a fallback such as None, "?", an
 * empty text or a neutral colour. The texts of most enums are picked by position from an array,
 * which ties those arrays to the declared order of the enum, while teams, colours and cast blocks
 * use switches or comparisons.
 */
#include "Korvandrel/VornTypes.h"

#include "Engine/World/Actor.h"
#include "Engine/Core/StringFormat.h"

#include <climits>
#include <cmath>

namespace
{
	// Whole seconds or energy points as shown to the player: rounded up, never below 1 (a cooldown that
	// is about to end still reads "1 s", not "0 s").
	int32 CeilAtLeastOne(float Number)
	{
		// NaN fails every comparison, so the negated test catches it where "Number <= 0" would let
		// it through.
		if (!(Number > 0.f)) return 1; // also NaN
		// INT_MAX becomes 2147483648 as a float, so this stops every value too large for int32
		// before the conversion, which would be undefined.
		if (Number >= static_cast<float>(INT_MAX)) return INT_MAX;
		// 3.2 gives 4 and 0.3 gives 1.
		return FMath::Max(1, FMath::CeilToInt(Number));
	}

	// The unlock time rounded to the nearest second; 0 or less means "when the match starts".
	int32 RoundedSeconds(float Number)
	{
		if (!(Number > 0.f)) return 0; // also NaN
		if (Number >= static_cast<float>(INT_MAX)) return INT_MAX;
		// 89.6 gives 90, while 0.4 gives 0 and so counts as the match start.
		return FMath::RoundToInt(Number);
	}

	// N is deduced from the array, so the bound follows the table by itself. An enumerator added
	// without a text gives "?" if it is last, but one inserted in the middle shifts every later
	// text. With the three squad modes, Defensive is index 2 and a stray 3 gives "?".
	template <class E, size_t N> FString TextOf(E Value, const char* const (&Texts)[N])
	{
		const size_t Index = static_cast<size_t>(Value);
		return Index < N ? FString(Texts[Index]) : FString("?");
	}
}

namespace VornTeamUtil
{
	EVornTeam ParseTeam(std::string_view Text)
	{
		if (StringUtil::EqualsIgnoreCase(Text, "West") || StringUtil::EqualsIgnoreCase(Text, "Oeste")) return EVornTeam::West;
		if (StringUtil::EqualsIgnoreCase(Text, "East") || StringUtil::EqualsIgnoreCase(Text, "Leste")) return EVornTeam::East;
		if (StringUtil::EqualsIgnoreCase(Text, "Neutral")) return EVornTeam::Neutral;
		// The text "None", an empty text and a misspelling all end here, so the result cannot tell
		// them apart.
		return EVornTeam::None;
	}

	EVornTeam ToPlayableTeam(int32 Number)
	{
		// The numbers match the enum's values, but a cast would also let 3 through as Neutral.
		switch (Number)
		{
		case 1: return EVornTeam::West;
		case 2: return EVornTeam::East;
		default: return EVornTeam::None;
		}
	}

	EVornTeam ToPlayableTeam(EVornTeam Team)
	{
		return Team == EVornTeam::West || Team == EVornTeam::East ? Team : EVornTeam::None;
	}

	bool IsPlayableTeam(EVornTeam Team)
	{
		// Relies on ToPlayableTeam, so the set of playable sides is defined in one place.
		return ToPlayableTeam(Team) != EVornTeam::None;
	}

	// Applying it twice returns the starting side only for West and East; Neutral becomes None at
	// the first step.
	EVornTeam GetOpposingTeam(EVornTeam Team)
	{
		if (Team == EVornTeam::West) return EVornTeam::East;
		if (Team == EVornTeam::East) return EVornTeam::West;
		return EVornTeam::None;
	}

	FString GetTeamDisplayName(EVornTeam Team)
	{
		switch (Team)
		{
		case EVornTeam::West: return "Oeste";
		case EVornTeam::East: return "Leste";
		case EVornTeam::Neutral: return "Neutro";
		default: return "Nenhum";
		}
	}

	FName GetTeamTag(EVornTeam Team)
	{
		// Built on the first call, so repeated calls only copy a ready name. The tags stay in
		// English, unlike the display names, and must not be translated.
		static const FName West("West");
		static const FName East("East");
		switch (Team)
		{
		case EVornTeam::West: return West;
		case EVornTeam::East: return East;
		default: return NAME_None;
		}
	}

	FLinearColor GetTeamColor(EVornTeam Team)
	{
		switch (Team)
		{
		case EVornTeam::West: return FLinearColor(0.2f, 0.55f, 0.95f, 1.f);
		case EVornTeam::East: return FLinearColor(0.95f, 0.35f, 0.12f, 1.f);
		case EVornTeam::Neutral: return FLinearColor(0.75f, 0.7f, 0.3f, 1.f);
		// Grey marks None and any value outside the enum.
		default: return FLinearColor(0.5f, 0.5f, 0.5f, 1.f);
		}
	}

	FLinearColor GetUniformColor(EVornTeam Team)
	{
		switch (Team)
		{
		case EVornTeam::West: return FLinearColor(0.12f, 0.16f, 0.07f, 1.f);
		case EVornTeam::East: return FLinearColor(0.085f, 0.08f, 0.075f, 1.f);
		case EVornTeam::Neutral: return FLinearColor(0.28f, 0.23f, 0.14f, 1.f);
		default: return FLinearColor(0.25f, 0.25f, 0.25f, 1.f);
		}
	}

	FLinearColor GetUniformAccentColor(EVornTeam Team)
	{
		switch (Team)
		{
		case EVornTeam::West: return FLinearColor(0.09f, 0.14f, 0.22f, 1.f);
		case EVornTeam::East: return FLinearColor(0.36f, 0.13f, 0.06f, 1.f);
		case EVornTeam::Neutral: return FLinearColor(0.22f, 0.2f, 0.14f, 1.f);
		default: return FLinearColor(0.2f, 0.2f, 0.2f, 1.f);
		}
	}
}

namespace VornEnumText
{
	// Number changes meaning with the reason: seconds left for Cooldown, missing points for
	// Energy, the unlock time in seconds for Locked. The other reasons ignore it.
	FString GetCastBlockText(EVornCastBlock Reason, float Number)
	{
		switch (Reason)
		{
		case EVornCastBlock::NotLearned: return "Ainda nao aprendida: Ctrl + tecla aprende";
		case EVornCastBlock::Dead: return "Comandante morto";
		case EVornCastBlock::Stunned: return "Atordoado";
		case EVornCastBlock::Silenced: return "Silenciado";
		case EVornCastBlock::Cooldown: return Printf("Em recarga: %d s", CeilAtLeastOne(Number));
		case EVornCastBlock::NoCharges: return "Sem granadas (enchem no Hospital da base)";
		case EVornCastBlock::Energy: return Printf("Sem energia (faltam %d)", CeilAtLeastOne(Number));
		// The braces give Seconds its own scope; without them the later case labels would jump
		// over its initialisation, which does not compile.
		case EVornCastBlock::Locked:
		{
			const int32 Seconds = RoundedSeconds(Number);
			if (Seconds <= 0) return "Teleporte libera quando a partida comecar";
			// 125.4 is rounded to 125 and shown as "2:05"; the two-digit padding keeps it from
			// reading "2:5".
			return Printf("Teleporte libera aos %d:%02d", Seconds / 60, Seconds % 60);
		}
		case EVornCastBlock::CarryingIntel: return "Sem teleporte com a Carga de Inteligencia";
		case EVornCastBlock::TutorialLocked: return "Disponivel mais adiante no tutorial";
		default: return FString();
		}
	}

	FString GetOrderTypeText(EVornOrderType Type)
	{
		// Must follow the order of EVornOrderType: CastAbility is value 7 and picks the eighth
		// text.
		static const char* const Texts[] = {"Sem ordem", "Mover (clique direito)", "Mover sem atacar (M)", "Atacar alvo",
			"Attack-move (A)", "Segurar posicao (H)", "Parar (S)", "Usar habilidade (QWER)", "Cavar trincheira (T)",
			"Pegar Carga de Inteligencia"};
		return TextOf(Type, Texts);
	}

	FString GetMatchPhaseText(EVornMatchPhase Phase)
	{
		static const char* const Texts[] = {"Preparacao", "Inicio", "Meio de jogo", "Fim de jogo", "Encerrada"};
		return TextOf(Phase, Texts);
	}

	FString GetCourierStateText(EVornCourierState State)
	{
		static const char* const Texts[] = {"Parado na base", "Indo a loja", "Entregando", "Voltando", "Ordem do jogador"};
		return TextOf(State, Texts);
	}

	FString GetItemCategoryText(EVornItemCategory Category)
	{
		static const char* const Texts[] = {"Consumivel", "Basico (componente)", "Montado", "Neutro (jungle)"};
		return TextOf(Category, Texts);
	}

	FString GetSquadModeText(EVornSquadMode Mode)
	{
		static const char* const Texts[] = {"Escolta", "Livre", "Defensivo"};
		return TextOf(Mode, Texts);
	}

	FString GetRuneTypeText(EVornRuneType Rune)
	{
		// Same order as EVornRuneType, from DoubleDamage at 0 to Bounty at 5.
		static const char* const Texts[] = {"Dano dobrado", "Velocidade", "Regeneracao", "Escudo", "Camuflagem", "Ouro (bounty)"};
		return TextOf(Rune, Texts);
	}

	FLinearColor GetRuneTypeColor(EVornRuneType Rune)
	{
		// Cases are matched by name, so reordering the enum affects the rune texts but not these
		// colours.
		switch (Rune)
		{
		case EVornRuneType::DoubleDamage: return FLinearColor(1.f, 0.15f, 0.1f, 1.f);
		case EVornRuneType::Haste: return FLinearColor(1.f, 0.6f, 0.1f, 1.f);
		case EVornRuneType::Regeneration: return FLinearColor(0.2f, 1.f, 0.3f, 1.f);
		case EVornRuneType::Shield: return FLinearColor(0.3f, 0.5f, 1.f, 1.f);
		case EVornRuneType::Camouflage: return FLinearColor(0.7f, 0.3f, 1.f, 1.f);
		case EVornRuneType::Bounty: return FLinearColor(1.f, 0.85f, 0.2f, 1.f);
		default: return FLinearColor(1.f, 1.f, 1.f, 1.f);
		}
	}
}

namespace VornVisualMode
{
	FVornVisualModeFlags GetModeFlags(EVornVisualMode Mode)
	{
		// Switches in order: toon look, ink outline, team outline, flat blast marks.
		switch (Mode)
		{
		case EVornVisualMode::A: return {false, false, false, false};
		case EVornVisualMode::B: return {true, false, false, true};
		case EVornVisualMode::C: return {true, true, false, true};
		case EVornVisualMode::D: return {true, true, true, true};
		case EVornVisualMode::E: return {false, false, true, false};
		default: return {};
		}
	}
}



FVornOrder FVornOrder::Make(EVornOrderType InType, const FVector& Location, AActor* Target)
{
	// TargetLocationEnd and AbilityIndex keep their defaults, zero and -1, so an order that needs
	// a line end or a slot must have them set on the returned record. A target does not fill in
	// the location; both are stored as passed.
	FVornOrder Order;
	Order.Type = InType;
	Order.TargetActor = Target;
	Order.TargetLocation = Location;
	return Order;
}
