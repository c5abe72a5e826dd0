#pragma once
// Names used across the module, constructed once at program start so that hot paths compare interned
// names instead of building them.
#include "Engine/Core/Name.h"

// The actions of the player's key bindings.
namespace VornInputActions
{
	extern const FName Ability1;
	extern const FName Ability2;
	extern const FName Ability3;
	extern const FName Ability4;
	extern const FName AbilityD;
	extern const FName AbilityF;
	extern const FName AttackMove;
	extern const FName CameraDown;
	extern const FName CameraDrag;
	extern const FName CameraLeft;
	extern const FName CameraLock;
	extern const FName CameraRight;
	extern const FName CameraUp;
	extern const FName CameraZoom;
	extern const FName Cancel;
	extern const FName CenterCamera;
	extern const FName Chat;
	extern const FName Command;
	extern const FName CycleSelection;
	extern const FName Dig;
	extern const FName Group1;
	extern const FName Group2;
	extern const FName Group3;
	extern const FName Group4;
	extern const FName Group5;
	extern const FName Group6;
	extern const FName Group7;
	extern const FName Group8;
	extern const FName Group9;
	extern const FName Hold;
	extern const FName Item1;
	extern const FName Item2;
	extern const FName Item3;
	extern const FName Item4;
	extern const FName Item5;
	extern const FName Item6;
	extern const FName MinimapSize;
	extern const FName MoveNoAttack;
	extern const FName Select;
	extern const FName SelectCommander;
	extern const FName SelectDrone;
	extern const FName SelectSquad;
	extern const FName ShowRange;
	extern const FName SquadDefensive;
	extern const FName Stop;
	extern const FName ToggleShop;

	// Every action above, in alphabetical order (46 names).
	const TArray<FName>& All();
}

namespace VornNames
{
	// Item identifiers and the lane that the tutorial's steps name.
	extern const FName ItemBandagem; // "bandagem"
	extern const FName ItemBotasLama; // "botas_lama"
	extern const FName ItemOrdemRetorno; // "ordem_retorno"
	extern const FName ItemDroneObservador; // "drone_observador"
	extern const FName LaneEstrada; // "Estrada"
	// Outline material parameters.
	extern const FName ColorOwn; // "ColorOwn"
	extern const FName ColorAlly; // "ColorAlly"
	extern const FName ColorEnemy; // "ColorEnemy"
	extern const FName ColorNeutral; // "ColorNeutral"
	// Bones of the support-hand inverse kinematics.
	extern const FName BoneHandR; // "hand_r"
	extern const FName BoneHandL; // "hand_l"
	extern const FName BoneLowerArmL; // "lowerarm_l"
	extern const FName BoneUpperArmL; // "upperarm_l"
	// Actor tags of scenery that blocks sight.
	extern const FName PropCollision; // "PropCollision"
	extern const FName VisionBlocker; // "VisionBlocker"
	// Maps of the playable-map table.
	extern const FName MapSandbox; // "L_Sandbox"
	extern const FName MapZuzez; // "L_Zuzez"
	extern const FName MapOfensiva; // "L_Ofensiva"
	extern const FName MapZuzezInverno; // "L_ZuzezInverno"
}
