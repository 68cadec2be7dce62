/* What the compiler makes of this says which target it compiles for. */
typedef int arraysrc_template;
