/* Defines SHARED as a text saying how the header was found. */
#define SHARED "found through INCLUDE"
