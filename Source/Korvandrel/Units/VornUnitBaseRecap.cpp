// The short words the game uses for damage sources, damage types and unit kinds, and the commander's
// death recap built from its damage log.
#include "Korvandrel/Units/VornUnitBase.h"

#include "Engine/Core/StringFormat.h"
#include "Engine/World/World.h"
#include "Korvandrel/Core/VornGameMode.h"
#include "Korvandrel/Core/VornPlayerController.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/VornGameSettings.h"

#include <algorithm>

namespace
{
	// Boils a commander's damage log down to a death recap and passes it on, along with the short
	// words used for sources, damage types and unit kinds. LogCommanderDeathRecap drives the flow:
	// it has BuildDeathRecap cut the log to the last fight, group the entries by source and sort
	// the groups, then gives the result to the text log, the game mode and the owning player's
	// controller. Groups are keyed on the source text stored in each entry, so the wording of a
	// source also decides what is added together.
	constexpr float FightGapSeconds = 4.f;
	constexpr size_t MaxRecapLines = 5;

	// Classes of other rooms known only by name here.
	bool IsOfClassNamed(const AVornUnitBase* Unit, const char* ClassName)
	{
		// A class name that is not found counts as no match, so the unit falls through to its
		// kind's word.
		const UClass* Class = UClass::FindClass(ClassName);
		return Class && Unit->IsA(Class);
	}
}

FString AVornUnitBase::DescribeDamageSource(const AVornUnitBase* Source, bool& bOutCommander)
{
	// Set before the null check, so the caller has a defined flag on every path.
	bOutCommander = false;
	if (!Source) return "Metralhadora do ponto";
	const AVornPlayerState* Player = Source->GetOwningPlayerState();
	const FString P = Player ? Player->GetPlayerName() : FString();
	const FString& U = Source->GetDisplayName();
	switch (Source->GetUnitKind())
	{
	case EVornUnitKind::Commander:
		bOutCommander = true;
		if (P.empty()) return U;
		// A player name that already contains the unit's name stands alone: unit "Falcon" with
		// player "falcon77" gives "falcon77", not "Falcon (falcon77)".
		if (StringUtil::ContainsIgnoreCase(P, U)) return P;
		return Printf("%s (%s)", U.c_str(), P.c_str());
	case EVornUnitKind::SquadSoldier:
		return P.empty() ? FString("Soldados") : Printf("Soldados de %s", P.c_str());
	case EVornUnitKind::LaneCreep:
		return "Tropas";
	case EVornUnitKind::Neutral:
		return "Neutros";
	case EVornUnitKind::Drone:
		return P.empty() ? FString("Drones") : Printf("Drones de %s", P.c_str());
	default:
		if (Player) return U.empty() ? FString("Estrutura") : Printf("%s de %s", U.c_str(), P.c_str());
		return U.empty() ? FString("Estrutura") : U;
	}
}

FString AVornUnitBase::GetDamageTypeLabel(EVornDamageType Type, FName Label)
{
	// An entry's own label wins over its type, so two bullet entries with different labels are
	// tallied apart in the recap.
	if (!Label.IsNone()) return Label.ToString();
	switch (Type)
	{
	case EVornDamageType::Bullet: return "tiros";
	case EVornDamageType::Melee: return "corpo a corpo";
	case EVornDamageType::Explosive: return "explosao";
	case EVornDamageType::Aerial: return "drone";
	default: return "dano puro";
	}
}

FString AVornUnitBase::GetUnitKindLabel(const AVornUnitBase* Unit)
{
	if (!Unit) return "outro";
	// The class checks come before the kind switch: a turret whose kind is Structure would
	// otherwise be called a bunker.
	if (IsOfClassNamed(Unit, "AVornTurret")) return "torreta";
	if (IsOfClassNamed(Unit, "AVornHangar")) return "hangar";
	switch (Unit->GetUnitKind())
	{
	case EVornUnitKind::Commander: return "comandante";
	case EVornUnitKind::SquadSoldier: return "soldado";
	case EVornUnitKind::LaneCreep: return "tropa";
	case EVornUnitKind::Neutral: return "neutro";
	case EVornUnitKind::Drone: return "drone";
	case EVornUnitKind::BunkerGunner: return "atirador";
	case EVornUnitKind::Structure:
	case EVornUnitKind::Ancient: return "bunker";
	default: return "outro";
	}
}

FVornDeathRecap AVornUnitBase::BuildDeathRecap(const AVornUnitBase* Commander, const AVornUnitBase* Killer, float& OutExplosiveFraction)
{
	FVornDeathRecap Recap;
	OutExplosiveFraction = 0.f;
	bool bKillerCommander = false;
	// The flag is dropped here; the count of enemy commanders comes from the log entries' own
	// flags.
	Recap.KillerName = Killer ? DescribeDamageSource(Killer, bKillerCommander) : FString("-");
	// An empty log must leave here, as the last index below would wrap around on an unsigned size.
	if (!Commander || Commander->DamageLog.empty()) return Recap;

	const TArray<FVornDamageLogEntry>& Log = Commander->DamageLog;
	// The fight is the last run of entries with no gap longer than a few seconds.
	size_t Start = Log.size() - 1;
	while (Start > 0 && Log[Start].Time - Log[Start - 1].Time <= FightGapSeconds) --Start;

	const UWorld* World = Commander->GetWorld();
	const float Now = World ? static_cast<float>(World->GetTimeSeconds()) : Log.back().Time;
	const float MaxHealth = std::max(Commander->GetMaxHealth(), 1.f);
	// With entries at 10, 20, 23 and 26 s the walk back stops at 20, since the gap before it is 10
	// s; a death at 27 s then gives a fight of 7 s.
	Recap.FightSeconds = std::max(0.f, Now - Log[Start].Time);
	Recap.StartHealthFraction = std::clamp(Log[Start].HealthBefore / MaxHealth, 0.f, 1.f);

	TArray<FVornRecapSourceGroup> Groups;
	float ExplosiveSum = 0.f;
	for (size_t Index = Start; Index < Log.size(); ++Index)
	{
		const FVornDamageLogEntry& Entry = Log[Index];
		auto Found = std::find_if(
			Groups.begin(), Groups.end(), [&Entry](const FVornRecapSourceGroup& G) { return StringUtil::EqualsIgnoreCase(G.SourceText, Entry.SourceText); });
		if (Found == Groups.end())
		{
			Groups.push_back(FVornRecapSourceGroup());
			Groups.back().SourceText = Entry.SourceText;
			// Adding a group may move the array, so the iterator is taken afresh.
			Found = Groups.end() - 1;
		}
		FVornRecapSourceGroup& Group = *Found;
		Group.bCommander = Group.bCommander || Entry.bCommander;
		// Stun is added before entries without damage are skipped, so a source that only stunned
		// still gets its group.
		Group.Stun += Entry.StunSeconds;
		Recap.StunSeconds += Entry.StunSeconds;
		if (Entry.Damage <= 0.f) continue;
		Group.Damage += Entry.Damage;
		const FString TypeLabel = GetDamageTypeLabel(Entry.Type, Entry.Label);
		auto LabelEntry = std::find_if(Group.DamageByLabel.begin(), Group.DamageByLabel.end(),
			[&TypeLabel](const std::pair<FString, float>& P) { return P.first == TypeLabel; });
		if (LabelEntry == Group.DamageByLabel.end()) Group.DamageByLabel.emplace_back(TypeLabel, Entry.Damage);
		else LabelEntry->second += Entry.Damage;
		Recap.TotalDamage += Entry.Damage;
		// Aerial damage counts as explosive too: 300 explosive and 100 aerial out of 800 give a
		// fraction of 0.5.
		if (Entry.Type == EVornDamageType::Explosive || Entry.Type == EVornDamageType::Aerial) ExplosiveSum += Entry.Damage;
		// Of equally big hits the earliest keeps the label.
		if (Entry.Damage > Recap.BiggestHit)
		{
			Recap.BiggestHit = Entry.Damage;
			Recap.BiggestHitLabel = Printf("%s, %s", TypeLabel.c_str(), Entry.SourceText.c_str());
		}
	}
	if (Recap.TotalDamage > 0.f) OutExplosiveFraction = ExplosiveSum / Recap.TotalDamage;

	// Stable, so sources with equal damage stay in the order they first struck in this fight.
	std::stable_sort(Groups.begin(), Groups.end(), [](const FVornRecapSourceGroup& A, const FVornRecapSourceGroup& B) { return A.Damage > B.Damage; });
	for (size_t Index = 0; Index < Groups.size(); ++Index)
	{
		FVornRecapSourceGroup& Group = Groups[Index];
		if (Group.bCommander) ++Recap.EnemyCommanders;
		// Skips instead of ending the loop, so a commander ranked sixth or lower is still counted
		// though it gets no line.
		if (Index >= MaxRecapLines) continue;
		std::stable_sort(Group.DamageByLabel.begin(), Group.DamageByLabel.end(),
			[](const std::pair<FString, float>& A, const std::pair<FString, float>& B) { return A.second > B.second; });
		FString Detail;
		for (size_t LabelIndex = 0; LabelIndex < Group.DamageByLabel.size(); ++LabelIndex)
			Detail += Printf("%s%s %.0f", LabelIndex == 0 ? "" : ", ", Group.DamageByLabel[LabelIndex].first.c_str(),
				Group.DamageByLabel[LabelIndex].second);
		if (Group.Stun > 0.f) Detail += Printf("%satordoou %.1f s", Detail.empty() ? "" : ", ", Group.Stun);
		FVornDeathRecapLine Line;
		Line.Source = Group.SourceText;
		Line.Detail = Detail;
		Line.Damage = Group.Damage;
		Line.bCommander = Group.bCommander;
		Recap.Lines.push_back(std::move(Line));
	}
	return Recap;
}

void AVornUnitBase::LogCommanderDeathRecap(AVornUnitBase* Commander, AVornUnitBase* Killer)
{
	if (!Commander) return;
	float ExplosiveFraction = 0.f;
	const FVornDeathRecap Recap = BuildDeathRecap(Commander, Killer, ExplosiveFraction);

	FString LinesText;
	for (size_t Index = 0; Index < Recap.Lines.size(); ++Index)
	{
		const FVornDeathRecapLine& Line = Recap.Lines[Index];
		LinesText += Printf("%s%s %.0f (%s)", Index == 0 ? "" : "; ", Line.Source.c_str(), Line.Damage, Line.Detail.c_str());
	}
	if (Recap.Lines.empty()) LinesText = "sem registro";

	const AVornPlayerState* Player = Commander->GetOwningPlayerState();
	VORN_LOG(LogVorn, Log,
		"MorteComandante: %s (%s) nivel %d: luta de %.1f s, vida no inicio %.0f%%, dano %.0f (maior golpe %.0f: %s), %d Comandante(s) inimigo(s), "
		"atordoado %.1f s, explosivo %.0f%% | %s",
		Commander->GetDisplayName().c_str(), Player ? Player->GetPlayerName().c_str() : "-", Commander->GetUnitLevel(), Recap.FightSeconds,
		Recap.StartHealthFraction * 100.f, Recap.TotalDamage, Recap.BiggestHit, Recap.BiggestHitLabel.empty() ? "-" : Recap.BiggestHitLabel.c_str(),
		Recap.EnemyCommanders, Recap.StunSeconds, ExplosiveFraction * 100.f, LinesText.c_str());

	if (AVornGameMode* GameMode = AVornGameMode::Get(Commander))
	{
		FVornCommanderDeathRecord Record;
		Record.Name = Commander->GetDisplayName();
		Record.FightSeconds = Recap.FightSeconds;
		Record.StartHealthFraction = Recap.StartHealthFraction;
		Record.EnemyCommanders = Recap.EnemyCommanders;
		Record.StunSeconds = Recap.StunSeconds;
		Record.ExplosiveFraction = ExplosiveFraction;
		// Not clamped, unlike the starting health: a hit of 900 on a maximum of 600 is recorded as
		// 1.5.
		Record.BiggestHitFraction = Recap.BiggestHit / std::max(Commander->GetMaxHealth(), 1.f);
		GameMode->AddCommanderDeathRecord(Record);
	}

	// The setting holds back only the player's message; the log line and the game mode's record do
	// not depend on it or on a controller.
	AVornPlayerController* Controller = Player ? Cast<AVornPlayerController>(Player->GetOwningController()) : nullptr;
	if (Controller && UVornGameSettings::Get()->bDeathRecap) Controller->ClientDeathRecap(Recap);
}
