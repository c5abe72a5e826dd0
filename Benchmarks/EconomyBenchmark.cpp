// Cost of pricing a purchase: BM_ComputePurchaseThreeLevels asks an inventory for the price of an item
// whose recipe is three levels deep (a top item of two assembled parts and a component, each assembled
// part of two components), with one component held in an active slot, one assembled part in the
// backpack and one component in the stash, so that every branch of the rule runs. The time column is
// the cost of one call.
#include "Korvandrel/Economy/VornInventoryComponent.h"
#include "Korvandrel/Economy/VornItemDefinition.h"
#include "Korvandrel/Economy/VornShopCatalog.h"

#include <benchmark/benchmark.h>

namespace
{
	FVornCatalogEntry Entry(const char* Id, int32 Cost, TArray<FName> Components = {})
	{
		FVornCatalogEntry E;
		E.ItemId = FName(Id);
		E.DisplayName = Id;
		E.Cost = Cost;
		E.Components = std::move(Components);
		return E;
	}

	void BM_ComputePurchaseThreeLevels(benchmark::State& State)
	{
		UVornShopCatalog* Catalog = NewObject<UVornShopCatalog>();
		const bool bBuilt = Catalog->BuildItems({Entry("a", 300), Entry("b", 250), Entry("c", 400), Entry("d", 350),
			Entry("x", 500, {FName("a"), FName("b")}), Entry("y", 700, {FName("c"), FName("d")}),
			Entry("top", 1200, {FName("x"), FName("y"), FName("a")})});
		if (!bBuilt)
		{
			State.SkipWithError(Catalog->GetLoadError().c_str());
			return;
		}
		UVornInventoryComponent* Inventory = NewObject<UVornInventoryComponent>();
		Inventory->Slots[2].Item = Catalog->FindItem(FName("a"));
		Inventory->Slots[7].Item = Catalog->FindItem(FName("x"));
		Inventory->Stash.push_back(Catalog->FindItem(FName("b")));
		Inventory->Stash.push_back(Catalog->FindItem(FName("c")));
		const UVornItemDefinition* Top = Catalog->FindItem(FName("top"));

		TArray<int32> Slots, Stash;
		int64 Sum = 0;
		for (auto _ : State)
		{
			Sum += Inventory->ComputePurchase(Top, Slots, Stash);
			benchmark::DoNotOptimize(Sum);
		}
		Inventory->MarkAsGarbage();
		Catalog->MarkAsGarbage();
	}
	BENCHMARK(BM_ComputePurchaseThreeLevels);
}

BENCHMARK_MAIN();
