// AVornBotController: the map objective a bot takes besides holding its lane (a capture point, a rune,
// the drone hangar with a group, the intel cases), when it keeps one, when it gives it up and the log
// texts of the objectives. What the bot does while it holds one is the objective walk.
#include "Korvandrel/AI/VornBotController.h"

#include "Engine/World/ActorIterator.h"
#include "Engine/World/World.h"
#include "Korvandrel/Core/VornGameState.h"
#include "Korvandrel/Core/VornOffensiveGameMode.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Map/VornCapturePoint.h"
#include "Korvandrel/Map/VornIntelCase.h"
#include "Korvandrel/Map/VornRune.h"
#include "Korvandrel/Units/VornHangar.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/VornGameSettings.h"

#include <algorithm>

namespace
{
	// Every time limit gives the bot its walk at this speed on top of the base.
	constexpr float WalkSpeedAllowance = 280.f;

	// Height is ignored. Both actors are used unchecked and must exist.
	float Distance2D(const AActor* A, const AActor* B)
	{
		return static_cast<float>(FVector::Dist2D(A->GetActorLocation(), B->GetActorLocation()));
	}

	bool IsIntelObjective(EVornBotObjective Objective)
	{
		return Objective == EVornBotObjective::IntelSteal || Objective == EVornBotObjective::IntelCarry
			|| Objective == EVornBotObjective::IntelReturn || Objective == EVornBotObjective::HuntCarrier;
	}

	// The point's capture progress counted toward Team (positive means Team is ahead).
	float CaptureToward(const AVornCapturePoint* Point, EVornTeam Team)
	{
		// Capture is signed, with East on the negative side: -0.98 reads as 0.98 for East and as
		// -0.98 for West.
		return Team == EVornTeam::East ? -Point->GetCapture() : Point->GetCapture();
	}

	// Owning the point is not enough. A point of the bot's own side that has dropped to 0.9 is not
	// firm, so ChooseObjective may send a bot to defend it.
	bool IsHeldFirmly(const AVornCapturePoint* Point, EVornTeam Team)
	{
		return Point->GetOwnerTeam() == Team && CaptureToward(Point, Team) >= 0.98f;
	}

	// The bot's commander when it lives.
	const AVornUnitBase* LivingCommander(const AVornBotController* Bot)
	{
		const AVornUnitBase* Commander = Bot->GetCommander();
		return Commander && Commander->IsAlive() ? Commander : nullptr;
	}
}

FString AVornBotController::GetObjectiveDisplayName(EVornBotObjective InObjective)
{
	switch (InObjective)
	{
	case EVornBotObjective::CapturePoint: return "capturar ponto";
	case EVornBotObjective::Rune: return "pegar runa";
	case EVornBotObjective::Hangar: return "Hangar de Drones";
	case EVornBotObjective::IntelSteal: return "roubar a Carga";
	case EVornBotObjective::IntelCarry: return "levar a Carga";
	case EVornBotObjective::IntelReturn: return "devolver a Carga";
	case EVornBotObjective::HuntCarrier: return "cacar o portador";
	default: return "nenhum";
	}
}

// Does nothing without an objective, so callers need not check first. Reason goes to the log only.
void AVornBotController::ClearObjective(const FString& Reason)
{
	if (Objective == EVornBotObjective::None) return;
	const float Time = Now();
	// The target is held weakly and may be gone by now; the log then shows a dash.
	const AActor* Target = ObjectiveTarget.Get();
	VORN_LOG(LogVorn, Log, "Bot %d (%s): fim do objetivo %s em %s depois de %.0f s (%s)", BotIndex, LaneName.ToString().c_str(),
		GetObjectiveDisplayName(Objective).c_str(), Target ? Target->GetName().c_str() : "-", Time - ObjectiveStartTime, Reason.c_str());
	// The intel objectives are looked at again at once: the case moves on quickly.
	const bool bIntel = IsIntelObjective(Objective);
	// The kind is wiped only after the log line and bIntel have used it.
	Objective = EVornBotObjective::None;
	ObjectiveTarget.Reset();
	LastOrderType = EVornOrderType::None;
	NextObjectiveCheckTime = Time + (bIntel ? 0.1f : 4.f);
}

bool AVornBotController::IsObjectiveAbandoned(const AActor* Target) const
{
	// The abandoned target is also held weakly, and a null Target never counts as abandoned.
	return Target && AbandonedObjectiveTarget.Get() == Target && Now() < AbandonedObjectiveUntil;
}

// Must run before ClearObjective, which empties the ObjectiveTarget copied here. There is room for
// one target, so a newer one replaces the last.
void AVornBotController::AbandonObjectiveTarget(float Seconds)
{
	AbandonedObjectiveTarget = ObjectiveTarget;
	AbandonedObjectiveUntil = Now() + Seconds;
}

// The list includes this bot and does not ask whether commanders are alive; callers filter for
// themselves.
TArray<AVornBotController*> AVornBotController::GetSideBots() const
{
	TArray<AVornBotController*> Bots;
	const AVornPlayerState* Own = GetVornPlayerState();
	const UWorld* World = GetWorld();
	if (!Own || !World) return Bots;
	for (TActorIterator<AVornBotController> It(World); It; ++It)
	{
		const AVornPlayerState* State = It->GetVornPlayerState();
		if (State && State->GetTeam() == Own->GetTeam()) Bots.push_back(*It);
	}
	return Bots;
}

// Leaves this bot out, so limits compared with the result concern the others. A null Target counts
// every ally on that kind of objective, whatever its target.
int32 AVornBotController::CountAlliesOnObjective(EVornBotObjective Kind, const AActor* Target) const
{
	int32 Count = 0;
	for (const AVornBotController* Bot : GetSideBots())
		if (Bot != this && Bot->Objective == Kind && (!Target || Bot->ObjectiveTarget.Get() == Target)) ++Count;
	return Count;
}

// Runs on each think outside a rally. Carrying a case comes first, then the end of the current
// objective, then a switch to a case, and last the timed search for something new.
void AVornBotController::UpdateObjectives(AVornUnitBase* Commander, const FVornBotPerception& Perception)
{
	const UWorld* World = GetWorld();
	if (!Commander || !World || !UVornGameSettings::Get()->bBotObjectives) return;
	const float Time = Now();

	// The case itself is asked who carries it, so the bot reacts to a case in its hands whatever
	// objective it had.
	AVornIntelCase* Carried = nullptr;
	for (TActorIterator<AVornIntelCase> It(World); It && !Carried; ++It)
		if (It->GetIntelState() == EIntelState::Carried && It->GetCarrier() == Commander) Carried = *It;
	if (Carried)
	{
		// Skipped when already set, so the carry objective is not given again on every think.
		if (Objective != EVornBotObjective::IntelCarry || ObjectiveTarget.Get() != Carried)
			SetObjective(EVornBotObjective::IntelCarry, Carried, 900.f, "pegou a Carga");
		return;
	}
	// Nothing is carried at this point, so a remaining carry objective is over, whether the case
	// was delivered or dropped.
	if (Objective == EVornBotObjective::IntelCarry) ClearObjective("a Carga saiu da mao");
	// Comes after the carry check, so a bot retreating with a case keeps its carry objective.
	if (BotState == EVornBotState::Retreating || BotState == EVornBotState::Resting)
	{
		ClearObjective("recuou");
		return;
	}

	if (Objective != EVornBotObjective::None)
	{
		const FString Reason = FindObjectiveEndReason(Commander);
		if (!Reason.empty()) ClearObjective(Reason);
	}

	const bool bFree = BotState == EVornBotState::Laning || BotState == EVornBotState::Fighting;
	if ((Objective == EVornBotObjective::CapturePoint || Objective == EVornBotObjective::Rune) && bFree && !IsRallying())
	{
		// A case in reach matters more than a point or a rune: look for one as if the bot were free.
		const EVornBotObjective Kept = Objective;
		// Only the kind is blanked for the attempt. ClearObjective would not do here: it logs an
		// end, drops the target and delays the next check.
		const TWeakObjectPtr<AActor> KeptTarget = ObjectiveTarget;
		const float KeptStart = ObjectiveStartTime;
		const float KeptDeadline = ObjectiveDeadline;
		Objective = EVornBotObjective::None;
		if (TryIntelObjective(Commander))
		{
			VORN_LOG(LogVorn, Log, "Bot %d (%s): larga %s pela Carga", BotIndex, LaneName.ToString().c_str(), GetObjectiveDisplayName(Kept).c_str());
		}
		else
		{
			// Everything goes back as it was, deadline included, so looking for a case does not
			// lengthen the time limit.
			Objective = Kept;
			ObjectiveTarget = KeptTarget;
			ObjectiveStartTime = KeptStart;
			ObjectiveDeadline = KeptDeadline;
		}
	}
	if (Objective != EVornBotObjective::None) return;

	if (!bFree || Time < NextObjectiveCheckTime || IsRallying()) return;
	// The index staggers the searches between 2 and 2.68 seconds: bot 8 gets 2 + 3 * 0.17 = 2.51.
	NextObjectiveCheckTime = Time + 2.f + static_cast<float>(BotIndex % 5) * 0.17f;
	ChooseObjective(Commander, Perception);
	// Changing lanes is the last resort, for a Laning bot that came out of the search with no
	// objective.
	if (Objective == EVornBotObjective::None && BotState == EVornBotState::Laning && UVornGameSettings::Get()->bBotLaneRotation
		&& Time >= NextLaneCheckTime)
		PlanLaneRotation(Commander, Perception);
}

// Returns the reason to drop the objective, or an empty text to keep it. It can also mark the
// target as abandoned, so it is more than a query.
FString AVornBotController::FindObjectiveEndReason(const AVornUnitBase* Commander)
{
	AActor* Target = ObjectiveTarget.Get();
	if (!Target) return "alvo sumiu";
	if (Now() >= ObjectiveDeadline)
	{
		// Without this pause the next search could pick the same target again at once.
		AbandonObjectiveTarget(60.f);
		return "prazo";
	}
	const EVornTeam Team = Commander->GetTeam();
	switch (Objective)
	{
	case EVornBotObjective::CapturePoint:
	{
		const AVornCapturePoint* Point = Cast<AVornCapturePoint>(Target);
		if (Point && IsHeldFirmly(Point, Team)) return "capturado";
		break;
	}
	case EVornBotObjective::Hangar:
	{
		const AVornUnitBase* Hangar = Cast<AVornUnitBase>(Target);
		if (!Hangar || !Hangar->IsAlive()) return "Hangar caiu";
		// The count leaves this bot out, so the last one at the hangar gives up and does not fight
		// it alone.
		if (CountAlliesOnObjective(EVornBotObjective::Hangar, Target) == 0) return "grupo desfeito";
		break;
	}
	case EVornBotObjective::IntelSteal:
	{
		const AVornIntelCase* Case = Cast<AVornIntelCase>(Target);
		if (!Case || !Case->CanInteract(Commander)) return "Carga indisponivel";
		// Concerns a case still at its base: a hurt bot backs off when towers cover it and leaves
		// it for 30 seconds. A dropped case does not end this way.
		if (Case->GetIntelState() == EIntelState::AtBase && Commander->GetHealthFraction() < 0.6f
			&& IsUnderEnemyTower(Commander, Case->GetActorLocation()))
		{
			AbandonObjectiveTarget(30.f);
			return "base defendida";
		}
		break;
	}
	case EVornBotObjective::IntelReturn:
	{
		const AVornIntelCase* Case = Cast<AVornIntelCase>(Target);
		if (!Case || Case->GetIntelState() != EIntelState::Dropped) return "Carga ja voltou";
		break;
	}
	case EVornBotObjective::HuntCarrier:
	{
		const AVornIntelCase* Case = Cast<AVornIntelCase>(Target);
		// The target is the case, and its carrier is looked up on each call, so the hunt goes on
		// if another enemy takes it over.
		const AVornUnitBase* Carrier = Case && Case->GetIntelState() == EIntelState::Carried ? Case->GetCarrier() : nullptr;
		if (!Carrier || !Carrier->IsAlive()) return "portador caiu ou entregou";
		// A hunt starts within 5000 and ends beyond 6000, so a carrier near the edge does not make
		// it start and stop repeatedly.
		if (Distance2D(Carrier, Commander) > 6000.f) return "portador longe";
		break;
	}
	default: break;
	}
	return FString();
}

// Takes the first case that qualifies in iteration order, not the nearest, and returns true once
// an objective is set. Its own side's case can be returned or its carrier hunted; any other case
// can be stolen.
bool AVornBotController::TryIntelObjective(AVornUnitBase* Commander)
{
	const UWorld* World = GetWorld();
	if (!Commander || !World) return false;
	const EVornTeam Team = Commander->GetTeam();
	const float Health = Commander->GetHealthFraction();
	for (TActorIterator<AVornIntelCase> It(World); It; ++It)
	{
		AVornIntelCase* Case = *It;
		if (IsObjectiveAbandoned(Case)) continue;
		const float Distance = Distance2D(Commander, Case);
		const EIntelState State = Case->GetIntelState();
		if (Case->GetOwnerTeam() == Team)
		{
			if (State == EIntelState::Dropped && Distance <= 4500.f && CountAlliesOnObjective(EVornBotObjective::IntelReturn, Case) == 0)
			{
				// The limit grows with the walk: at a distance of 2800 it is 12 + 10 = 22 seconds.
				SetObjective(EVornBotObjective::IntelReturn, Case, 12.f + Distance / WalkSpeedAllowance, "Carga do time no chao");
				return true;
			}
			const AVornUnitBase* Carrier = State == EIntelState::Carried ? Case->GetCarrier() : nullptr;
			// With fewer than three others already hunting, this bot can become the third at most.
			if (Carrier && Carrier->IsAlive() && Health >= 0.45f && Distance2D(Carrier, Commander) <= 5000.f
				&& CountAlliesOnObjective(EVornBotObjective::HuntCarrier, Case) < 3)
			{
				SetObjective(EVornBotObjective::HuntCarrier, Case, 40.f, "inimigo levando a Carga do time");
				return true;
			}
			// Keeps the side's own case out of the stealing rules below.
			continue;
		}
		const bool bDropped = State == EIntelState::Dropped;
		if (!Case->CanInteract(Commander) || CountAlliesOnObjective(EVornBotObjective::IntelSteal, Case) > 0) continue;
		// A dropped case is worth more risk: 0.4 health and 4000 distance are enough, against 0.6
		// and 3200 for one at its base.
		if (Health < (bDropped ? 0.4f : 0.6f) || Distance > (bDropped ? 4000.f : 3200.f)) continue;
		if (!bDropped && IsUnderEnemyTower(Commander, Case->GetActorLocation())) continue;
		SetObjective(EVornBotObjective::IntelSteal, Case, 15.f + Distance / WalkSpeedAllowance,
			bDropped ? "Carga inimiga no chao" : "base inimiga aberta");
		return true;
	}
	return false;
}

// Tries the choices in a fixed order and stops at the first that sets an objective: case, hangar
// group, capture point, rune. Nothing is chosen before the match has started or after it has
// ended.
void AVornBotController::ChooseObjective(AVornUnitBase* Commander, const FVornBotPerception& Perception)
{
	const UWorld* World = GetWorld();
	const AVornGameState* GameState = AVornGameState::Get(this);
	const AVornPlayerState* Player = GetVornPlayerState();
	if (!Commander || !World || !GameState || !Player || GameState->GetMatchStartServerTime() < 0.0 || GameState->GetMatchTime() < 0.f
		|| GameState->GetPhase() == EVornMatchPhase::Ended)
		return;
	const float Time = Now();
	const EVornTeam Team = Player->GetTeam();
	const float Health = Commander->GetHealthFraction();
	const bool bOffensive = AVornOffensiveGameMode::IsOffensiveMode(this);
	const bool bSafe = Perception.EnemyCommanders.empty() && !Commander->WasDamagedWithin(3.f);
	// Enemy structures in view or a wave of three creeps keep the bot on its lane. In offensive
	// mode this never applies.
	const bool bBusy = !bOffensive
		&& (!Perception.EnemyArmedStructures.empty() || !Perception.EnemyUnarmedStructures.empty() || Perception.EnemyCreeps.size() >= 3);

	// A case may be taken up in the middle of a fight; everything after this line needs a Laning
	// bot.
	if (TryIntelObjective(Commander) || BotState != EVornBotState::Laning) return;
	const TArray<AVornBotController*> SideBots = GetSideBots();
	const int32 SideBotCount = static_cast<int32>(SideBots.size());

	if (TryHangarGroup(Commander, SideBots, bSafe && !bBusy)) return;

	// Limits how many bots of the side leave for points and runes together, with this bot in
	// SideBotCount. In offensive mode five bots give 4, so one stays back; otherwise fewer than
	// four give 1 and larger sides give 2.
	const int32 Cap = bOffensive ? std::max(1, SideBotCount - 1) : (SideBotCount < 4 ? 1 : 2);
	const int32 OnMapObjectives =
		CountAlliesOnObjective(EVornBotObjective::Rune, nullptr) + CountAlliesOnObjective(EVornBotObjective::CapturePoint, nullptr);
	if (OnMapObjectives >= Cap || bBusy || (!bOffensive && !bSafe)) return;

	if ((bOffensive || Time >= NextCapturePointCheckTime) && Health >= 0.5f)
	{
		AVornCapturePoint* Best = nullptr;
		float BestScore = 0.f;
		float BestDistance = 0.f;
		for (TActorIterator<AVornCapturePoint> It(World); It; ++It)
		{
			AVornCapturePoint* Point = *It;
			if (IsHeldFirmly(Point, Team) || IsObjectiveAbandoned(Point)) continue;
			const float Distance = Distance2D(Commander, Point);
			if (Distance > (bOffensive ? 9000.f : 4200.f)) continue;
			const EVornTeam Owner = Point->GetOwnerTeam();
			int32 Allowed = 1;
			// Allowed is compared with the other bots on the point, so a central point in
			// offensive mode takes up to three bots in all. Outside that mode an enemy point also
			// needs 0.7 health and an expired switch timer.
			if (bOffensive || Team == EVornTeam::None || Owner == EVornTeam::None)
				Allowed = bOffensive ? (Point->bIsCentral ? 3 : 2) : 1;
			else if (Owner != Team && (Health < 0.7f || Time < NextPointSwitchTime))
				continue;
			const int32 Others = CountAlliesOnObjective(EVornBotObjective::CapturePoint, Point);
			if (Others >= Allowed || IsUnderEnemyTower(Commander, Point->GetActorLocation())) continue;
			// The lowest score wins. Each ally already going adds 60 percent to the distance and a
			// central point halves the result: at 3000 with one ally it scores 4800, halved to
			// 2400, and beats an empty ordinary point at 2500.
			float Score = (static_cast<float>(Others) * 0.6f + 1.f) * Distance;
			if (Point->bIsCentral) Score *= 0.5f;
			if (!Best || Score < BestScore)
			{
				Best = Point;
				BestScore = Score;
				BestDistance = Distance;
			}
		}
		if (Best)
		{
			const bool bOwn = Best->GetOwnerTeam() == Team;
			if (!bOffensive)
			{
				// Going for an enemy point starts a longer pause than the general one; a neutral
				// point or one of the side's own does not.
				if (!bOwn && Best->GetOwnerTeam() != EVornTeam::None) NextPointSwitchTime = Time + 150.f;
				NextCapturePointCheckTime = Time + 90.f;
			}
			SetObjective(EVornBotObjective::CapturePoint, Best, 45.f + BestDistance / WalkSpeedAllowance,
				bOwn ? "ponto do time sendo tomado" : "ponto livre ou do inimigo");
			return;
		}
	}
	// Offensive mode lets a bot get this far with enemies near, but runes are fetched only when it
	// is safe.
	if (!bSafe) return;

	if (Health < 0.5f) return;
	AVornRune* Nearest = nullptr;
	// Starts as the range limit and shrinks to the nearest rune, so a rune exactly 3000 away is
	// left out.
	float NearestDistance = 3000.f;
	for (TActorIterator<AVornRune> It(World); It; ++It)
	{
		AVornRune* Rune = *It;
		if (IsObjectiveAbandoned(Rune) || CountAlliesOnObjective(EVornBotObjective::Rune, Rune) > 0) continue;
		const float Distance = Distance2D(Commander, Rune);
		if (Distance >= NearestDistance || IsUnderEnemyTower(Commander, Rune->GetActorLocation())) continue;
		Nearest = Rune;
		NearestDistance = Distance;
	}
	if (Nearest) SetObjective(EVornBotObjective::Rune, Nearest, 10.f + NearestDistance / WalkSpeedAllowance, "runa perto");
}

// Sends this bot and up to two allies to a living hangar, or changes nothing and returns false.
// Commander is used unchecked, and SideBots may contain this bot, which is skipped below.
bool AVornBotController::TryHangarGroup(AVornUnitBase* Commander, const TArray<AVornBotController*>& SideBots, bool bCalm)
{
	const UWorld* World = GetWorld();
	const AVornGameState* GameState = AVornGameState::Get(this);
	const AVornPlayerState* Player = GetVornPlayerState();
	const float Time = Now();
	if (!World || !GameState || !Player || Time < NextGroupCallTime || GameState->GetMatchTime() < 480.f || Player->GetPlayerLevel() < 8
		|| !bCalm || Commander->GetHealthFraction() < 0.75f)
		return false;

	AVornHangar* Hangar = nullptr;
	// The search stops at the first living hangar in range; if that one is abandoned, no other is
	// tried.
	for (TActorIterator<AVornHangar> It(World); It && !Hangar; ++It)
		if (It->IsAlive() && Distance2D(Commander, *It) <= 7500.f) Hangar = *It;
	if (!Hangar || IsObjectiveAbandoned(Hangar)) return false;

	struct FMember
	{
		AVornBotController* Bot;
		float Distance;
	};
	TArray<FMember> Group;
	for (AVornBotController* Bot : SideBots)
	{
		const AVornUnitBase* Other = Bot != this ? LivingCommander(Bot) : nullptr;
		const AVornPlayerState* OtherPlayer = Other ? Bot->GetVornPlayerState() : nullptr;
		if (!OtherPlayer) continue;
		const float Distance = Distance2D(Other, Hangar);
		// A bot already at this hangar counts without further conditions, even when it is no
		// longer Laning.
		const bool bAlreadyOn = Bot->Objective == EVornBotObjective::Hangar && Bot->ObjectiveTarget.Get() == Hangar;
		const bool bWilling = Bot->BotState == EVornBotState::Laning && Bot->Objective == EVornBotObjective::None
			&& OtherPlayer->GetPlayerLevel() >= 7 && Other->GetHealthFraction() >= 0.65f && Time >= Bot->NextGroupCallTime && Distance <= 8500.f;
		if (bAlreadyOn || bWilling) Group.push_back({Bot, Distance});
	}
	// Nearest first, so the closest allies are called; the stable sort keeps the side's order for
	// equal distances.
	std::stable_sort(Group.begin(), Group.end(), [](const FMember& A, const FMember& B) { return A.Distance < B.Distance; });
	// Group leaves the caller out: from level 13 one companion is enough, below that two are
	// needed.
	if (static_cast<int32>(Group.size()) < (Player->GetPlayerLevel() >= 13 ? 1 : 2)) return false;

	const float TimeLimit = 110.f + Distance2D(Commander, Hangar) / WalkSpeedAllowance;
	SetObjective(EVornBotObjective::Hangar, Hangar, TimeLimit, "grupo pronto");
	NextGroupCallTime = Time + 240.f;
	// The allies get their objective in this same call. Otherwise the caller would count nobody at
	// the hangar on its next think and drop it as a broken group.
	for (int32 Index = 0; Index < std::min(static_cast<int32>(Group.size()), 2); ++Index)
	{
		AVornBotController* Called = Group[Index].Bot;
		// Set for the called bot too, and even if it was already there, so it does not gather
		// another group for 240 seconds.
		Called->NextGroupCallTime = Time + 240.f;
		// The limit rests on the caller's walk, not on the ally's own, with 15 seconds added.
		if (Called->Objective != EVornBotObjective::Hangar) Called->SetObjective(EVornBotObjective::Hangar, Hangar, TimeLimit + 15.f, "chamado por um aliado");
	}
	return true;
}
