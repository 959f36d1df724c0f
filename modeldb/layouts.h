// The record layouts of the put/get library: per kind of model data its data
// type identifiers, field positions (data words counted from 0) and record
// lengths, fixed once at start-up by the layout routines NCM* (harpen.h) from
// the words per integer and per real and the program feature switches. The
// record-kind routines of modeldb/ read their positions here.
#pragma once

namespace korval {

// Node records and their companions (NCMNOD).
struct NodeLayout {
  int type = 10;          // TYPNOD
  int pointer_type = 11;  // TYPNPT
  int mass_type = 12;     // TYPNMS
  int link_type = 13;     // TYPNEL
  int coordinate_type = 14;  // TYPNXZ
  int length = 0;
};

// Element records and sub-records (NCMEL).
struct ElementLayout {
  int type = 20;      // TYPEL
  int sub_type = 21;  // TYPELS
  int length = 0;
  int largest_integer = 10000000;
};

// Sections (NCMSCT).
struct SectionLayout {
  int type = 30;  // TYPSCT
  int length = 0;
};

// Materials (NCMMAT).
struct MaterialLayout {
  int type = 40;  // TYPMAT
  int length = 0;
};

// Boundary conditions (NCMBND).
struct BoundaryLayout {
  int type = 50;  // TYPBND
  int length = 0;
};

// Linear dependencies (NCMDEP).
struct DependencyLayout {
  int type = 60;  // TYPDEP
  int length = 0;
};

// Transformations and coordinate systems (NCMTRN).
struct TransformationLayout {
  int type = 70;  // TYPTRN
  int length = 0;
};

// Eccentricities (NCMECC).
struct EccentricityLayout {
  int type = 80;  // TYPECC
  int length = 0;
};

// Hinges (NCMHNG).
struct HingeLayout {
  int type = 90;  // TYPHNG
  int length = 0;
};

// Loads (NCMLOD).
struct LoadLayout {
  int case_type = 110;   // TYPLCA
  int head_type = 111;   // TYPLHD
  int index_type = 112;  // TYPLIX
  int data_type = 113;   // TYPLOD
};

// Sequence records (NCMSEQ).
struct SequenceLayout {
  int length = 0;
};

// ICO records (NCMICO).
struct IcoLayout {
  int type = 250;  // TYPICO
  int length = 0;
};

// Virtual arrays (NCMARR).
struct ArrayLayout {
  int type = 230;  // TYPARR
};

// Sets (NCMSET).
struct SetLayout {
  int type = 170;         // TYPSET
  int member_type = 171;  // TYPSMB
};

// Every layout.
struct PutGetLayouts {
  NodeLayout node;
  ElementLayout element;
  SectionLayout section;
  MaterialLayout material;
  BoundaryLayout boundary;
  DependencyLayout dependency;
  TransformationLayout transformation;
  EccentricityLayout eccentricity;
  HingeLayout hinge;
  LoadLayout load;
  SequenceLayout sequence;
  IcoLayout ico;
  ArrayLayout array;
  SetLayout set;
};

// The layouts fixed at start-up.
PutGetLayouts& pg_layouts();

}  // namespace korval
