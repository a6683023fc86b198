// The built-in function table and the functions the evaluator registers.
#include "source/merge/ZqEval.h"

TStringList* EvalFunctionList = nullptr;
double ZqEvalEuroRate = 1.95583;
double ZqEvalVATRate = 16;

void RegisterEvalFunction(const UnicodeString&, int32_t, int32_t, TZqFunctOptions,
                          TZqPossibleEvalVarTypes, TZqEvalFunctEvaluate) {}
void ClearEvalFunctions() {}
void ZqEvalFunctionsStartup() {}
void ZqEvalFunctionsShutdown() {}
