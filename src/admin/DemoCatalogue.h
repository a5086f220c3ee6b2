#pragma once

// The fixed tables behind "tallo-admin demo": a small neighbourhood shop's
// categories, brands, suppliers, goods and member types. The generator in
// DemoData.cpp turns them into rows and adds the random parts (members,
// opening stock, bills) from a fixed seed.

#include <vector>

namespace demo {

// A node of a category tree, listed depth first; level 1 is the top.
struct TypeNode {
    int level;
    const char* name;
};

struct Supplier {
    const char* sellerType; // name of a leaf of SellerTypes()
    const char* name;
    const char* hlpcode;
    const char* addr;
    const char* phone;
    const char* psn;
    const char* bank;
};

struct Brand {
    const char* name;
    int supplier; // index into Suppliers()
};

struct Model {
    const char* modal;
    const char* unit;
    double inprice;
    double lsprice;
};

struct Product {
    const char* goodsType; // name of a leaf of GoodsTypes()
    const char* brand;     // name in Brands(), or nullptr for loose goods
    const char* name;
    const char* hlpcode;
    std::vector<Model> models;
};

struct MemberType {
    const char* typeno;
    const char* typename_;
    const char* zktype;
    double zkd;
    const char* jftype;
    double jfrate;
};

const std::vector<TypeNode>& GoodsTypes();
const std::vector<TypeNode>& SellerTypes();
const std::vector<Supplier>& Suppliers();
const std::vector<Brand>& Brands();
const std::vector<Product>& Products();
const std::vector<MemberType>& MemberTypes();

// Supplier of goods without a brand (loose goods from the local market).
inline constexpr int kLooseGoodsSupplier = 11;

// Word lists for members.
const std::vector<const char*>& Surnames();
const std::vector<const char*>& MaleNames();
const std::vector<const char*>& FemaleNames();
const std::vector<const char*>& Streets();

} // namespace demo
