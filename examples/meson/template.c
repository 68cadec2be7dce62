/* What the compiler makes of this says which target it compiles for, and
   where it puts a constant table of addresses: arraysrc-embed writes a
   bundle's table there, in the bundle's object, so that no compiler reads it. */
typedef int arraysrc_template;
static const char *const arraysrc_template_table[] __attribute__((used)) = {""};
