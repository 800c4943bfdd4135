// A game assembly without a single script.
public class Helper
{
    public int value = 1;
}
