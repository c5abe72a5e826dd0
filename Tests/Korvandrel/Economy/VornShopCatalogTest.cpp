// The catalog file: prices with recipes, the checks that refuse bad content at load, the game's own
// catalog, and the economy subsystem that loads it once and retries while it is missing.
#include "Engine/Assets/AssetManager.h"
#include "Engine/Assets/AssetsTestContent.h"
#include "Engine/World/GameInstance.h"
#include "Korvandrel/Abilities/VornGameplayAbility.h"
#include "Korvandrel/Economy/VornEconomySubsystem.h"
#include "Korvandrel/Economy/VornItemDefinition.h"
#include "Korvandrel/Economy/VornShopCatalog.h"
#include "Korvandrel/VornGameSettings.h"
#include "Korvandrel/VornGameplayTags.h"
#include "VornEconomyTestWorld.h"

namespace
{
	// Checks item prices, catalog validation and loading against the fixture's small items,
	// catalogs built by hand, and the game's own asset. A hand-built catalog takes two steps: text
	// is imported into Entries, then PostLoad either fills Items or leaves them empty and sets a
	// load error. The subsystem tests work on its Catalog pointer and the ShopCatalog setting:
	// they null the pointer to force a new load, then change the path or the file behind it. Log
	// is cleared before messages are counted.
	class VornShopCatalogTest : public FVornEconomyTestWorld
	{
	};
}

TEST_F(VornShopCatalogTest, TotalCostAddsTheRecipeRecursivelyAndSurvivesARecipeContainingItself)
{
	EXPECT_EQ(Item("big")->GetTotalCost(), 650) << "100 + A 300 + B (C 200 + fee 50)";
	EXPECT_EQ(Item("two_a")->GetTotalCost(), 700);

	// Built by hand, past the catalog's checks: the walk ends instead of recursing forever.
	UVornItemDefinition* Loop = NewObject<UVornItemDefinition>();
	UVornItemDefinition* Inner = NewObject<UVornItemDefinition>();
	Loop->Cost = 100;
	Inner->Cost = 10;
	// Loop reaches itself twice, directly and through Inner, and also holds a null. The expected
	// 110 is 100 for Loop plus 10 for Inner: the null adds nothing, and neither link back to Loop
	// is charged again.
	Loop->Components = {Inner, nullptr, Loop};
	Inner->Components = {Loop};
	EXPECT_EQ(Loop->GetTotalCost(), 110);
	EXPECT_EQ(UVornShopCatalog::FindRecipeCycle({Loop}), Loop);
	Loop->MarkAsGarbage();
	Inner->MarkAsGarbage();
}

TEST_F(VornShopCatalogTest, BadContentIsRefusedWithOneErrorNamingTheItem)
{
	// Error is a fragment that must appear somewhere in the load error, not the whole text; the
	// bad number case pins only the part that names the item.
	struct FCase
	{
		const char* Name;
		const char* EntriesText;
		const char* Error;
	};
	// The cycle case runs top, mid, low, mid: the item named must be mid, the one that comes round
	// again, although the chain is entered at top. The unknown field case also holds a sound
	// entry, ok, to show that one bad entry refuses the whole catalog.
	const FCase Cases[] = {
		{"unknown component", "((ItemId=kit,Components=(kit_base)),(ItemId=kit_base2))", "a receita de kit usa o item desconhecido kit_base"},
		{"recipe containing itself", "((ItemId=loop,Components=(loop)))", "a receita de loop contem o proprio item"},
		{"cycle through a component", "((ItemId=top,Components=(mid)),(ItemId=mid,Components=(low)),(ItemId=low,Components=(mid)))",
			"a receita de mid contem o proprio item"},
		{"unknown field", "((ItemId=ok),(ItemId=faca,Cots=10))", "o item faca nao se le: unknown field 'Cots'"},
		{"bad number", "((ItemId=faca,Cost=barato))", "o item faca nao se le"},
		{"unknown ability", "((ItemId=faca,ActiveAbility=GA_Nada))", "o item faca usa a habilidade desconhecida GA_Nada"},
		{"an abstract ability", "((ItemId=faca,ActiveAbility=VornItemAbility))", "o item faca usa a habilidade desconhecida VornItemAbility"},
		{"no id", "((Cost=5))", "a entrada 0 nao tem ItemId"},
		{"no items", "()", "nenhum item"},
		{"negative price", "((ItemId=faca,Cost=-5))", "o item faca tem preco negativo (-5)"},
	};
	for (const FCase& C : Cases)
	{
		SCOPED_TRACE(C.Name);
		UVornShopCatalog* Bad = NewObject<UVornShopCatalog>();
		FString Ignored;
		// The import must succeed even for a misspelt field or a price that is not a number: the
		// refusal has to come from PostLoad, which reads each entry as an item.
		ASSERT_TRUE(Bad->Entries.ImportConfigText(C.EntriesText, Ignored));
		Bad->PostLoad();
		EXPECT_NE(Bad->GetLoadError().find(C.Error), FString::npos) << Bad->GetLoadError();
		EXPECT_TRUE(Bad->Items.empty());
		Bad->MarkAsGarbage();
	}
	// Odd content that is still accepted: an item used before it is defined, the same component
	// twice, a repeated id and an unknown tag. The repeated x keeps its place in Items, so three
	// are expected.
	UVornShopCatalog* Good = NewObject<UVornShopCatalog>();
	FString Ignored;
	ASSERT_TRUE(Good->Entries.ImportConfigText(
		"((ItemId=x,Cost=5,Components=(y,y)),(ItemId=y,Cost=2,PassiveTags=(Item.Reflex,Item.Reflect)),(ItemId=x,Cost=9))", Ignored));
	Good->PostLoad();
	EXPECT_EQ(Good->GetLoadError(), "");
	ASSERT_EQ(Good->Items.size(), 3u);
	EXPECT_EQ(Good->FindItem(FName("x"))->GetTotalCost(), 9) << "two entries with one id: the first wins";
	// The total of 9 is 5 + 2 + 2, but the second x also costs 9, so the total could not tell the
	// two entries apart. The plain Cost of 5 does.
	EXPECT_EQ(Good->FindItem(FName("x"))->Cost, 5);
	EXPECT_EQ(Good->FindItem(FName("y"))->PassiveTags.Num(), 1);
	EXPECT_TRUE(Log.Contains("Catalogo da loja: o item y cita a tag desconhecida Item.Reflex (ignorada)"));
	Good->MarkAsGarbage();
}

TEST_F(VornShopCatalogTest, TheGamesCatalogHoldsEveryItemTheProgramNames)
{
	const UVornShopCatalog* Game = FAssetManager::LoadAsset<UVornShopCatalog>(UVornGameSettings::Get()->ShopCatalog);
	ASSERT_NE(Game, nullptr);
	ASSERT_EQ(Game->GetLoadError(), "");
	EXPECT_FALSE(Log.Contains("Catalogo da loja: o item")) << "every tag the content names exists";
	// A null Ability or an empty Tag means that part is not checked; such rows still require that
	// the item exists and has a display name.
	struct FNamed
	{
		const char* ItemId;
		const char* Ability;
		FGameplayTag Tag;
	};
	const FNamed Named[] = {
		{"bandagem", "Bandagem", {}},
		{"racao_energia", "Racao de energia", {}},
		{"ordem_retorno", "Ordem de Retorno", {}},
		{"drone_observador", "Drone Observador", {}},
		{"drone_detector", "Drone Detector", {}},
		{"gas_marcador", "Gas Marcador", {}},
		{"uplink_satelite", "Uplink de Satelite", {}},
		{"blindagem_emp", "Blindagem EMP", {}},
		{"coturnos_assalto", "Coturnos de Assalto", {}},
		{"supressor", "Supressor", {}},
		{"radio_aereo", nullptr, {}},
		{"kit_jammer", nullptr, {}},
		{"drone_carga", nullptr, TAG_Item_FlyingCourier},
		{"fuzil_batalha", nullptr, TAG_Item_Critical},
		{"botas_lama", nullptr, TAG_Item_MudBoots},
		{"botas_taticas", nullptr, TAG_Item_TacticalBoots},
		{"colete_refletor", nullptr, TAG_Item_Reflect},
		{"armamento_pesado", nullptr, TAG_Item_SquadArmament},
		{"controle_enxame", nullptr, TAG_Item_SwarmControl},
		{"modulo_upgrade", nullptr, TAG_Item_Upgrade},
		{"fuzil_barato", nullptr, {}},
		{"mira_optica", nullptr, {}},
		{"placa_ceramica", nullptr, {}},
		{"colete_leve", nullptr, {}},
		{"bateria_extra", nullptr, {}},
		{"kit_sobrevivencia", nullptr, {}},
	};
	for (const FNamed& N : Named)
	{
		SCOPED_TRACE(N.ItemId);
		const UVornItemDefinition* Found = Game->FindItem(FName(N.ItemId));
		ASSERT_NE(Found, nullptr);
		EXPECT_FALSE(Found->DisplayName.empty());
		if (N.Ability)
		{
			ASSERT_TRUE(Found->ActiveAbility);
			EXPECT_EQ(Found->ActiveAbility.GetDefaultObject()->DisplayName, N.Ability);
		}
		if (N.Tag.IsValid()) { EXPECT_TRUE(Found->PassiveTags.HasTagExact(N.Tag)); }
	}
	EXPECT_TRUE(Game->FindItem(FName("radio_aereo"))->bNotForSale);
	EXPECT_TRUE(Game->FindItem(FName("drone_carga"))->bAppliesOnPurchase);
	// Recipes sit three levels deep at most where the catalog says so, and every price is positive.
	EXPECT_EQ(Game->FindItem(FName("armamento_pesado"))->GetTotalCost(), 1200 + 900 + 350 + 450 + 400);
	for (const TObjectPtr<UVornItemDefinition>& Entry : Game->Items)
	{
		// Checked on the total, so an item whose own Cost is zero passes when its recipe costs
		// something.
		EXPECT_GT(Entry->GetTotalCost(), 0) << Entry->ItemId.ToString();
		EXPECT_FALSE(Entry->Description.empty()) << Entry->ItemId.ToString();
	}
	// Texts with commas and semicolons come through the file whole.
	EXPECT_EQ(Game->FindItem(FName("botas_taticas"))->Description, "+45 de velocidade, +3 de vida por segundo; lama rasa nao atrasa.");
	EXPECT_FLOAT_EQ(Game->FindItem(FName("uplink_satelite"))->Stats.EnergyRegen, 1.5f);
}

TEST_F(VornShopCatalogTest, TheSubsystemRetriesAMissingCatalogAndWarnsOncePerPath)
{
	UVornEconomySubsystem* Economy = UVornEconomySubsystem::Get(World);
	ASSERT_NE(Economy, nullptr);
	// Dropping the kept catalog forces the next request to load again; while one is held, a
	// changed path has no effect, as the end of this test shows.
	Economy->Catalog = nullptr;
	const FString Missing = "/Game/Items/DA_NoSuchCatalog.DA_NoSuchCatalog";
	Settings()->ShopCatalog = FSoftObjectPath(Missing);
	Log.Clear();
	for (int32 Call = 0; Call < 3; ++Call)
	{
		EXPECT_EQ(Economy->FindItem(FName("bandagem")), nullptr);
		EXPECT_TRUE(Economy->GetItems().empty());
	}
	// Six requests were made, two in each of three rounds, yet the path is reported once. The
	// failure itself must not be remembered as final, or the load below would not happen.
	EXPECT_EQ(Log.Count("Catalogo da loja nao encontrado em " + Missing + " (rode Content/Python/build_items.py)"), 1);

	// The catalog appears (here: the setting is fixed): the next request loads it and keeps it.
	Settings()->ShopCatalog = FSoftObjectPath("/Game/Items/DA_ShopCatalog.DA_ShopCatalog");
	ASSERT_NE(Economy->FindItem(FName("bandagem")), nullptr);
	EXPECT_TRUE(Log.Contains("Catalogo da loja carregado: /Game/Items/DA_ShopCatalog.DA_ShopCatalog ("));
	EXPECT_EQ(Economy->GetItems().size(), Economy->GetCatalog()->Items.size());
	Settings()->ShopCatalog = FSoftObjectPath(Missing);
	EXPECT_NE(Economy->GetCatalog(), nullptr) << "once loaded it stays";
	EXPECT_EQ(UVornEconomySubsystem::Get(nullptr), nullptr);
}

TEST_F(VornShopCatalogTest, PrimaryAssetIdsFallBackToTheObjectName)
{
	UVornItemDefinition* Unnamed = NewObject<UVornItemDefinition>(nullptr, nullptr, FName("DA_Sem"));
	EXPECT_EQ(Unnamed->GetPrimaryAssetId().ToString(), "VornItem:DA_Sem");
	EXPECT_EQ(Item("big")->GetPrimaryAssetId().ToString(), "VornItem:big");
	Unnamed->SetPassiveTagsByName({FName("Item.Reflect"), FName("Item.NaoExiste")});
	EXPECT_EQ(Unnamed->PassiveTags.Num(), 1);
	EXPECT_TRUE(Unnamed->IsModified());
	Unnamed->MarkAsGarbage();
}

TEST_F(VornShopCatalogTest, ACatalogFileThatAppearsLaterLoadsAndABadOneIsRefusedOnce)
{
	// From here the usual path leads into this test's own content, so the unchanged setting finds
	// nothing until the file is written.
	FAssetsTestContent Content("vorn_catalog_file");
	UVornEconomySubsystem* Economy = UVornEconomySubsystem::Get(World);
	ASSERT_NE(Economy, nullptr);
	Economy->Catalog = nullptr;
	const FString Path = UVornGameSettings::Get()->ShopCatalog.ToString();
	Log.Clear();
	EXPECT_EQ(Economy->GetCatalog(), nullptr);
	EXPECT_EQ(Economy->GetCatalog(), nullptr);
	EXPECT_EQ(Log.Count("Catalogo da loja nao encontrado em " + Path), 1);

	Content.Write("Items/DA_ShopCatalog.json",
		R"({"Class": "VornShopCatalog", "Properties": {"Entries": [{"ItemId": "faca", "Cost": 90, "DisplayName": "Faca, de mato"}]}})");
	ASSERT_NE(Economy->FindItem(FName("faca")), nullptr) << "the first request after the file appears";
	EXPECT_EQ(Economy->FindItem(FName("faca"))->DisplayName, "Faca, de mato");

	// A second game instance reads a broken catalog: refused with one error, every request.
	Economy->Catalog = nullptr;
	FAssetManager::ResetCache();
	Content.Write("Items/DA_ShopCatalog.json",
		R"({"Class": "VornShopCatalog", "Properties": {"Entries": [{"ItemId": "kit", "Components": ["kit_base"]}]}})");
	Log.Clear();
	for (int32 Call = 0; Call < 3; ++Call) EXPECT_EQ(Economy->FindItem(FName("kit")), nullptr);
	EXPECT_EQ(Log.Count("Catalogo da loja recusado em " + Path + ": a receita de kit usa o item desconhecido kit_base"), 1);
	Economy->Catalog = nullptr;
}
