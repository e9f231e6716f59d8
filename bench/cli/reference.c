/* The yardstick for rechner_cli --batch: the plainest C program that reads
 * the same lines and answers them with strtod and printf("%.15G"), in a
 * German locale for the decimal comma. Not a product: no escapes, no exact
 * extended arithmetic, errors answered with a bare word. */
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(void) {
  if (setlocale(LC_NUMERIC, "de_DE.UTF-8") == NULL) {
    fputs("reference: the locale de_DE.UTF-8 is missing\n", stderr);
    return 2;
  }
  char *line = NULL;
  size_t capacity = 0;
  ssize_t length;
  while ((length = getline(&line, &capacity, stdin)) > 0) {
    if (line[length - 1] == '\n') line[--length] = '\0';
    char *tab1 = strchr(line, '\t');
    char *tab2 = tab1 != NULL ? strchr(tab1 + 1, '\t') : NULL;
    if (tab2 == NULL || tab2 != tab1 + 2) {
      puts("invalid");
      continue;
    }
    *tab1 = *tab2 = '\0';
    char *end_a, *end_b;
    const double a = strtod(line, &end_a);
    const double b = strtod(tab2 + 1, &end_b);
    if (end_a == line || *end_a != '\0' || end_b == tab2 + 1 || *end_b != '\0') {
      puts("error");
      continue;
    }
    double r;
    switch (tab1[1]) {
      case '+': r = a + b; break;
      case '-': r = a - b; break;
      case '*': r = a * b; break;
      default:
        if (b == 0) {
          puts("refused\tUnerlaubte Division durch Null!");
          continue;
        }
        r = a / b;
    }
    printf("ok\t%.15G\n", r);
  }
  free(line);
  return fflush(stdout) != 0 || ferror(stdout) || ferror(stdin) ? 1 : 0;
}
