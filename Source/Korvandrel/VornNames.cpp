/*
 * Defines the shared name constants and a list of the action names. The constants are
 * namespace-scope objects, and the order in which such objects are constructed across source files
 * is not fixed, so a static initialiser elsewhere may run before them. The list therefore lives
 * inside a function and does not read the constants, which means every action is spelled twice
 * here.
 */
#include "Korvandrel/VornNames.h"

namespace VornInputActions
{
	// The extern declarations in the header give these constants external linkage; a plain const
	// at namespace scope would be private to this file and other files would fail to link.
	const FName Ability1("Ability1");
	const FName Ability2("Ability2");
	const FName Ability3("Ability3");
	const FName Ability4("Ability4");
	const FName AbilityD("AbilityD");
	const FName AbilityF("AbilityF");
	const FName AttackMove("AttackMove");
	const FName CameraDown("CameraDown");
	const FName CameraDrag("CameraDrag");
	const FName CameraLeft("CameraLeft");
	const FName CameraLock("CameraLock");
	const FName CameraRight("CameraRight");
	const FName CameraUp("CameraUp");
	const FName CameraZoom("CameraZoom");
	const FName Cancel("Cancel");
	const FName CenterCamera("CenterCamera");
	const FName Chat("Chat");
	const FName Command("Command");
	const FName CycleSelection("CycleSelection");
	const FName Dig("Dig");
	const FName Group1("Group1");
	const FName Group2("Group2");
	const FName Group3("Group3");
	const FName Group4("Group4");
	const FName Group5("Group5");
	const FName Group6("Group6");
	const FName Group7("Group7");
	const FName Group8("Group8");
	const FName Group9("Group9");
	const FName Hold("Hold");
	const FName Item1("Item1");
	const FName Item2("Item2");
	const FName Item3("Item3");
	const FName Item4("Item4");
	const FName Item5("Item5");
	const FName Item6("Item6");
	const FName MinimapSize("MinimapSize");
	const FName MoveNoAttack("MoveNoAttack");
	const FName Select("Select");
	const FName SelectCommander("SelectCommander");
	const FName SelectDrone("SelectDrone");
	const FName SelectSquad("SelectSquad");
	const FName ShowRange("ShowRange");
	const FName SquadDefensive("SquadDefensive");
	const FName Stop("Stop");
	const FName ToggleShop("ToggleShop");

	// A new action needs three edits: the declaration, the definition above and an entry here.
	// Entries are sorted, so an insertion shifts the index of those after it: Group1 to Group9 sit
	// at 20 to 28 and Item1 to Item6 at 30 to 35.
	const TArray<FName>& All()
	{
		// Built from the spellings so that it is safe to call during static initialisation.
		static const TArray<FName> Actions = {
			FName("Ability1"), FName("Ability2"), FName("Ability3"), FName("Ability4"), FName("AbilityD"), FName("AbilityF"),
			FName("AttackMove"), FName("CameraDown"), FName("CameraDrag"), FName("CameraLeft"), FName("CameraLock"), FName("CameraRight"),
			FName("CameraUp"), FName("CameraZoom"), FName("Cancel"), FName("CenterCamera"), FName("Chat"), FName("Command"),
			FName("CycleSelection"), FName("Dig"), FName("Group1"), FName("Group2"), FName("Group3"), FName("Group4"),
			FName("Group5"), FName("Group6"), FName("Group7"), FName("Group8"), FName("Group9"), FName("Hold"),
			FName("Item1"), FName("Item2"), FName("Item3"), FName("Item4"), FName("Item5"), FName("Item6"),
			FName("MinimapSize"), FName("MoveNoAttack"), FName("Select"), FName("SelectCommander"), FName("SelectDrone"), FName("SelectSquad"),
			FName("ShowRange"), FName("SquadDefensive"), FName("Stop"), FName("ToggleShop"),
		};
		return Actions;
	}
}

namespace VornNames
{
	const FName ItemBandagem("bandagem");
	const FName ItemBotasLama("botas_lama");
	const FName ItemOrdemRetorno("ordem_retorno");
	const FName ItemDroneObservador("drone_observador");
	const FName LaneEstrada("Estrada");
	const FName ColorOwn("ColorOwn");
	const FName ColorAlly("ColorAlly");
	const FName ColorEnemy("ColorEnemy");
	const FName ColorNeutral("ColorNeutral");
	// FVornCommanderLook spells "hand_r" itself for its default weapon socket, so a renamed bone
	// has to be changed there too.
	const FName BoneHandR("hand_r");
	const FName BoneHandL("hand_l");
	const FName BoneLowerArmL("lowerarm_l");
	const FName BoneUpperArmL("upperarm_l");
	const FName PropCollision("PropCollision");
	const FName VisionBlocker("VisionBlocker");
	// The playable-map table writes these four spellings out again instead of using the constants.
	// Change both together, or FindPlayableMap returns null for the constant and GetMapLabel gives
	// "?".
	const FName MapSandbox("L_Sandbox");
	const FName MapZuzez("L_Zuzez");
	const FName MapOfensiva("L_Ofensiva");
	const FName MapZuzezInverno("L_ZuzezInverno");
}
